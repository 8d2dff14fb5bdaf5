#pragma once
// Zip archive helpers: a static class over libzip (standard archives, deflate).
//
// The directory extraction unpacks the first-install content archive into the cache folder; the
// worker thread (ThreadManager) runs it. The other operations are offered for completeness.
//
// Failures are exceptions (std::runtime_error and its kin, std::system_error for the file
// system): every file and archive an operation opened is closed before the exception leaves it.
// Files written before a failure stay where they are.
//
// Safe extraction: an entry whose name is absolute, starts with a drive letter, climbs out with
// "..", is a symbolic link, or would be written through a symbolic link already in the
// destination is never written; the extraction stops with an error naming the entry.
//
// Bounded extraction: every file entry is written to exactly the size its archive declares (an
// entry that inflates past it, or ends short of it, stops the extraction), and before anything is
// written the declared sizes together must stay within MAX_EXTRACT_RATIO times the archive's
// size, within MAX_EXTRACT_BYTES, and within the free space of the destination: a small archive
// cannot fill the disk.
//
// Threading: no shared state; any thread may call, one operation per destination at a time.
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace hearth {

// The source of ZipFile does not exist; what() is the text the host shows as it stands.
class FileNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Zip {
public:
    // Progress of a directory extraction: the fraction of the archive read so far (0..1).
    using ProgressCallback = std::function<void(float)>;

    // The declared sizes of an archive's files may add up to this many times the archive's own
    // size (content that compresses better than this is not what games ship) ...
    static constexpr std::uint64_t MAX_EXTRACT_RATIO = 200;
    // ... and to this many bytes at most, whatever the archive's size.
    static constexpr std::uint64_t MAX_EXTRACT_BYTES = 8ull << 30;

    // Extracts every file of the archive held in memory into `destination` (a folder; a missing
    // final "/" is supplied), keeping the archive's folder structure. `progress` (may be empty)
    // is called after each folder or file entry. An entry of compressed size 0 ends the
    // extraction there: later entries are not extracted.
    static void UnZipDirectory(std::span<const std::uint8_t> archive, const std::string& destination,
                               const ProgressCallback& progress, int bufferSize);
    // The same, reading the archive file at `archivePath`.
    static void UnZipDirectory(const std::string& archivePath, const std::string& destination,
                               const ProgressCallback& progress, int bufferSize);

    // Extracts every file of the archive straight into `destination`, dropping the folders.
    static void UnZipFile(const std::string& archivePath, const std::string& destination, int bufferSize);

    // Writes an archive with one entry named after the source file's own name. Compression
    // level: 0 stores, 1..9 deflates at that level, anything else deflates at the default level.
    // Throws FileNotFoundError when the source does not exist.
    static void ZipFile(const std::string& sourcePath, const std::string& archivePath, int level, int bufferSize);

    // Writes an archive of the whole tree of `sourceFolder`, names starting with the folder's
    // own name; empty folders become folder entries. A file whose extension (".meta") occurs
    // inside `filter` is left out.
    static void ZipDerctory(const std::string& sourceFolder, const std::string& archivePath, const std::string& filter,
                            int level, int bufferSize);

    // The folder tree as paths: each folder's files, then its sub-folders' listings; a folder
    // with neither files nor sub-folders is listed as its path followed by "/".
    static std::vector<std::string> GetFileList(const std::string& folder);
};

}  // namespace hearth
