#include "zip/Zip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Util.h"

namespace hearth {
namespace {

namespace fs = std::filesystem;

// Output is gathered into writes of this size: the copy buffer is small (2048 bytes in the
// host's use), and one write call per copy buffer would cost more than the inflation itself.
constexpr std::size_t WRITE_BUFFER = 1 << 20;

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error("Zip: " + text); }
[[noreturn]] void FailErrno(int error, const std::string& text) {
    throw std::system_error(error, std::generic_category(), "Zip: " + text);
}
[[noreturn]] void Refuse(const std::string& entry, const char* reason) {
    Fail("refused entry \"" + entry + "\": " + reason);
}

// ---- the input stream -------------------------------------------------------------------------

// A read-only seekable stream for libzip over bytes in memory or an open file. It records how far
// the entries' reads have got, which is the progress the extraction reports (the central
// directory at the end is read when the archive opens, before counting starts).
struct InputStream {
    const std::uint8_t* data = nullptr;  // in memory, or
    int fd = -1;                         // a file read with pread
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    bool counting = false;
    std::uint64_t consumed = 0;  // position after the last read since counting began
    zip_error_t error{};

    float Progress() const {
        return size == 0 ? 0.0f : static_cast<float>(static_cast<double>(consumed) / static_cast<double>(size));
    }
};

zip_int64_t StreamCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* in = static_cast<InputStream*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: in->position = 0; return 0;
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_FREE: return 0;  // the stream belongs to the caller
    case ZIP_SOURCE_READ: {
        std::uint64_t n = std::min<std::uint64_t>(len, in->size - std::min(in->position, in->size));
        if (n == 0) return 0;
        if (in->data) {
            std::memcpy(data, in->data + in->position, n);
        } else {
            std::uint64_t done = 0;
            while (done < n) {
                ssize_t got =
                    ::pread(in->fd, static_cast<char*>(data) + done, n - done, static_cast<off_t>(in->position + done));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    zip_error_set(&in->error, ZIP_ER_READ, got < 0 ? errno : EIO);
                    return -1;
                }
                done += static_cast<std::uint64_t>(got);
            }
        }
        in->position += n;
        if (in->counting) in->consumed = in->position;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_SEEK: {
        zip_int64_t at = zip_source_seek_compute_offset(in->position, in->size, data, len, &in->error);
        if (at < 0) return -1;
        in->position = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(in->position);
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = in->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&in->error, data, len);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&in->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// ---- owners: whatever is open is closed when an error leaves ------------------------------------

struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : mFd(fd) {}
    ~UniqueFd() {
        if (mFd >= 0) ::close(mFd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int Get() const { return mFd; }
    // Closes now, reporting the close error (a delayed write failure shows up here).
    int Close() {
        int fd = std::exchange(mFd, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int mFd;
};

std::string ZipErrorText(zip_error_t* error) { return zip_error_strerror(error); }

Archive OpenArchive(InputStream& in) {
    zip_error_init(&in.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(StreamCallback, &in, &error);
    if (!source) {
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        Fail("cannot read the archive: " + text);
    }
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!za) {
        zip_source_free(source);
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        Fail("cannot open the archive: " + text);
    }
    zip_error_fini(&error);
    in.counting = true;
    return Archive(za);
}

// ---- entry names --------------------------------------------------------------------------------

// An entry name made safe to join under the destination: "\" read as "/", "." and empty parts
// dropped. Refuses names that would land outside the destination or name no file.
struct EntryPath {
    std::string name;                     // with "/" separators, as shown in errors
    std::vector<std::string_view> parts;  // into `name`; the last one is the file
    bool folder = false;                  // the final component is empty
};

void ParseEntryName(const char* raw, EntryPath& out) {
    out.name = raw;
    std::replace(out.name.begin(), out.name.end(), '\\', '/');
    const std::string& name = out.name;
    out.parts.clear();
    if (name.empty()) Refuse(name, "the name is empty");
    if (name.front() == '/') Refuse(name, "the name is an absolute path");
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        Refuse(name, "the name starts with a drive letter");
    out.folder = name.back() == '/';
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        bool last = end == name.size();
        if (part == "..") Refuse(name, "the path leaves the destination folder");
        if (part == "." && last) Refuse(name, "the name names no file");
        if (!part.empty() && part != ".") out.parts.push_back(part);
        start = end + 1;
    }
    if (!out.folder && out.parts.empty()) Refuse(name, "the name names no file");
}

bool IsSymlinkEntry(zip_t* za, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

// ---- writing ------------------------------------------------------------------------------------

// Creates each folder of the tree once and makes sure none of them is a symbolic link, so a link
// already in the destination cannot carry a write outside it.
class FolderMaker {
public:
    explicit FolderMaker(std::string root) : mRoot(std::move(root)) {}

    // The destination folder itself, created on first use (it is the caller's; it may be a link).
    void EnsureRoot() {
        if (mRootReady) return;
        std::error_code ec;
        fs::create_directories(mRoot, ec);
        if (ec && !fs::is_directory(mRoot)) FailErrno(ec.value(), "cannot create folder " + mRoot);
        mRootReady = true;
    }

    // Every folder of `path` below the root; `path` is the root followed by `parts`.
    void EnsureParents(const EntryPath& entry, std::string& path) {
        EnsureRoot();
        path = mRoot;
        for (std::size_t i = 0; i + 1 < entry.parts.size(); ++i) {
            path.append(entry.parts[i]);
            if (!mReady.count(path)) {
                if (::mkdir(path.c_str(), 0777) != 0) {
                    int error = errno;
                    struct stat st {};
                    if (error != EEXIST || ::lstat(path.c_str(), &st) != 0)
                        FailErrno(error, "cannot create folder " + path);
                    if (S_ISLNK(st.st_mode)) Refuse(entry.name, "a folder on its path is a symbolic link");
                    if (!S_ISDIR(st.st_mode)) FailErrno(ENOTDIR, "cannot create folder " + path);
                }
                mReady.insert(path);
            }
            path.push_back('/');
        }
        path.append(entry.parts.back());
    }

    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
    bool mRootReady = false;
    std::unordered_set<std::string> mReady;
};

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailErrno(errno, "cannot write " + path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Copies one entry into `path`, reading copy-buffer sized pieces straight into the write buffer.
// Exactly `declared` bytes are written: the read asks for one byte more than is left, so an
// entry that inflates further is caught at its first extra byte.
void CopyEntry(zip_t* za, zip_uint64_t index, const EntryPath& entry, const std::string& path, int bufferSize,
               std::uint64_t declared, std::vector<char>& out) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        if (errno == ELOOP) Refuse(entry.name, "the target is a symbolic link");
        FailErrno(errno, "cannot create " + path);
    }
    Entry file(zip_fopen_index(za, index, 0));
    if (!file) Fail("cannot open entry \"" + entry.name + "\": " + zip_strerror(za));
    const std::size_t chunk = static_cast<std::size_t>(bufferSize);
    std::size_t used = 0;
    std::uint64_t left = declared;
    for (;;) {
        if (out.size() - used < chunk) {
            WriteAll(fd.Get(), out.data(), used, path);
            used = 0;
        }
        const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, left + 1));
        zip_int64_t n = zip_fread(file.get(), out.data() + used, ask);
        if (n < 0) Fail("cannot read entry \"" + entry.name + "\": " + zip_file_strerror(file.get()));
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > left) Refuse(entry.name, "it inflates past its declared size");
        left -= static_cast<std::uint64_t>(n);
        used += static_cast<std::size_t>(n);
    }
    if (left != 0) Refuse(entry.name, "it ends before its declared size");
    WriteAll(fd.Get(), out.data(), used, path);
    if (fd.Close() != 0) FailErrno(errno, "cannot write " + path);
}

enum class Layout { Tree, Flat };

// Refuses an archive whose files declare more than it may hold (see Zip.h) before any is written.
void CheckDeclaredTotal(zip_t* za, zip_int64_t count, std::uint64_t archiveSize, FolderMaker& folders) {
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        total += std::min<std::uint64_t>(st.size, Zip::MAX_EXTRACT_BYTES + 1);
        if (total > Zip::MAX_EXTRACT_BYTES) break;
    }
    const std::uint64_t byRatio = archiveSize > Zip::MAX_EXTRACT_BYTES / Zip::MAX_EXTRACT_RATIO
                                      ? Zip::MAX_EXTRACT_BYTES
                                      : archiveSize * Zip::MAX_EXTRACT_RATIO;
    const std::uint64_t limit = std::min(Zip::MAX_EXTRACT_BYTES, byRatio);
    if (total > limit)
        Fail("the archive's files declare " + std::to_string(total) + " bytes, more than the " + std::to_string(limit) +
             " an archive of " + std::to_string(archiveSize) + " bytes may hold");
    if (total == 0) return;
    folders.EnsureRoot();
    std::error_code ec;
    const fs::space_info space = fs::space(folders.Root(), ec);
    if (!ec && space.available < total)
        Fail("the archive's files need " + std::to_string(total) + " bytes, " + folders.Root() + " has " +
             std::to_string(space.available) + " free");
}

std::string AsFolder(const std::string& destination) {
    if (destination.empty()) throw std::invalid_argument("Zip: the destination folder is empty");
    return destination.back() == '/' ? destination : destination + "/";
}

void Extract(InputStream& in, const std::string& destination, Layout layout, const Zip::ProgressCallback* progress,
             int bufferSize) {
    if (bufferSize <= 0) throw std::invalid_argument("Zip: the buffer size must be positive");
    FolderMaker folders(AsFolder(destination));
    Archive za = OpenArchive(in);
    std::vector<char> out(std::max(WRITE_BUFFER, static_cast<std::size_t>(bufferSize)));
    EntryPath entry;
    std::string path;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    CheckDeclaredTotal(za.get(), count, in.size, folders);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw) Fail("cannot read entry " + std::to_string(i) + ": " + zip_strerror(za.get()));
        ParseEntryName(raw, entry);
        if (IsSymlinkEntry(za.get(), index)) Refuse(entry.name, "the entry is a symbolic link");
        if (entry.folder) {
            // Folder entries write nothing: their files' parents are made on demand.
            if (layout == Layout::Tree && progress && *progress) (*progress)(in.Progress());
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0)
            Fail("cannot read entry \"" + entry.name + "\": " + zip_strerror(za.get()));
        if ((st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size == 0) {
            // The archive's end as the writers of our content see it: nothing after it is read.
            if (i + 1 < count)
                Util::LogWarning("Zip: extraction ended at the empty entry \"" + entry.name + "\"; " +
                                 std::to_string(count - i - 1) + " later entries were not extracted");
            break;
        }
        if (layout == Layout::Tree) {
            folders.EnsureParents(entry, path);
        } else {
            folders.EnsureRoot();
            path = folders.Root();
            path.append(entry.parts.back());
        }
        if (!(st.valid & ZIP_STAT_SIZE)) Refuse(entry.name, "it declares no size");
        CopyEntry(za.get(), index, entry, path, bufferSize, st.size, out);
        if (layout == Layout::Tree && progress && *progress) (*progress)(in.Progress());
    }
}

// The file as an input stream, closed when this goes.
struct FileStream {
    UniqueFd fd;
    InputStream in;

    explicit FileStream(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd.Get() < 0) FailErrno(errno, "cannot open " + path);
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) FailErrno(errno, "cannot read " + path);
        if (!S_ISREG(st.st_mode)) FailErrno(EISDIR, "cannot read " + path);
        in.fd = fd.Get();
        in.size = static_cast<std::uint64_t>(st.st_size);
    }
};

// ---- writing archives ---------------------------------------------------------------------------

Archive CreateArchive(const std::string& archivePath) {
    int code = 0;
    zip_t* za = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = ZipErrorText(&error);
        zip_error_fini(&error);
        Fail("cannot create " + archivePath + ": " + text);
    }
    return Archive(za);
}

void SetLevel(zip_t* za, zip_uint64_t index, int level) {
    int rc = level == 0 ? zip_set_file_compression(za, index, ZIP_CM_STORE, 0)
             : (level >= 1 && level <= 9)
                 ? zip_set_file_compression(za, index, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level))
                 : zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 0);
    if (rc != 0) Fail(std::string("cannot set the compression level: ") + zip_strerror(za));
}

void AddFile(zip_t* za, const std::string& path, const std::string& name, int level) {
    zip_source_t* source = zip_source_file(za, path.c_str(), 0, -1);
    if (!source) Fail("cannot read " + path + ": " + zip_strerror(za));
    zip_int64_t index = zip_file_add(za, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        Fail("cannot add " + name + ": " + zip_strerror(za));
    }
    SetLevel(za, static_cast<zip_uint64_t>(index), level);
}

// Writes the archive out. libzip writes nothing for an archive without entries; callers asked for
// an archive, so an empty one (the end record alone) is written then.
void CloseArchive(Archive& za, const std::string& archivePath) {
    const bool empty = zip_get_num_entries(za.get(), 0) == 0;
    if (zip_close(za.get()) != 0) Fail("cannot write " + archivePath + ": " + zip_strerror(za.get()));
    (void)za.release();  // closed: zip_close freed it
    if (empty) {
        static const char END[22] = {'P', 'K', 5, 6};
        UniqueFd fd(::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (fd.Get() < 0) FailErrno(errno, "cannot create " + archivePath);
        WriteAll(fd.Get(), END, sizeof END, archivePath);
        if (fd.Close() != 0) FailErrno(errno, "cannot write " + archivePath);
    }
}

// The extension as the host's filters know it: from the last "." of the final component, dot
// included; empty when there is none or the dot ends the name.
std::string_view Extension(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot + 1 == path.size())
        return {};
    return path.substr(dot);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

void ListInto(const std::string& folder, std::vector<std::string>& out) {
    std::vector<std::string> folders;
    bool anyFile = false;
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        std::string name = item.path().filename().string();
        // Real folders only: a link to a folder could loop back into the tree.
        if (item.is_directory() && !item.is_symlink()) {
            folders.push_back(JoinPath(folder, name));
        } else if (item.is_regular_file()) {
            out.push_back(JoinPath(folder, name));
            anyFile = true;
        }
    }
    if (!anyFile && folders.empty()) out.push_back(!folder.empty() && folder.back() == '/' ? folder : folder + "/");
    for (const std::string& sub : folders) ListInto(sub, out);
}

}  // namespace

void Zip::UnZipDirectory(std::span<const std::uint8_t> archive, const std::string& destination,
                         const ProgressCallback& progress, int bufferSize) {
    InputStream in;
    in.data = archive.data();
    in.size = archive.size();
    Extract(in, destination, Layout::Tree, &progress, bufferSize);
}

void Zip::UnZipDirectory(const std::string& archivePath, const std::string& destination,
                         const ProgressCallback& progress, int bufferSize) {
    FileStream file(archivePath);
    Extract(file.in, destination, Layout::Tree, &progress, bufferSize);
}

void Zip::UnZipFile(const std::string& archivePath, const std::string& destination, int bufferSize) {
    FileStream file(archivePath);
    Extract(file.in, destination, Layout::Flat, nullptr, bufferSize);
}

void Zip::ZipFile(const std::string& sourcePath, const std::string& archivePath, int level, int /*bufferSize*/) {
    // libzip reads the source itself when the archive is written; the buffer size has no use here.
    std::error_code ec;
    if (!fs::exists(sourcePath, ec))
        throw FileNotFoundError("The specified file " + sourcePath + " could not be found.");
    Archive za = CreateArchive(archivePath);
    AddFile(za.get(), sourcePath, fs::path(sourcePath).filename().string(), level);
    CloseArchive(za, archivePath);
}

void Zip::ZipDerctory(const std::string& sourceFolder, const std::string& archivePath, const std::string& filter,
                      int level, int /*bufferSize*/) {
    std::string base = sourceFolder;
    std::replace(base.begin(), base.end(), '\\', '/');
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Names start with the folder's own name: cut everything before it.
    std::size_t slash = base.rfind('/');
    const std::size_t cut = slash == std::string::npos ? 0 : slash + 1;
    if (cut >= base.size()) throw std::invalid_argument("Zip: no folder name in " + sourceFolder);

    std::vector<std::string> paths = GetFileList(base);
    Archive za = CreateArchive(archivePath);
    for (std::string path : paths) {
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string_view ext = Extension(path);
        if (!ext.empty() && filter.find(ext) != std::string::npos) continue;
        std::string name = path.substr(cut);
        if (path.back() == '/') {
            if (zip_dir_add(za.get(), name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                Fail("cannot add " + name + ": " + zip_strerror(za.get()));
        } else {
            AddFile(za.get(), path, name, level);
        }
    }
    CloseArchive(za, archivePath);
}

std::vector<std::string> Zip::GetFileList(const std::string& folder) {
    std::vector<std::string> out;
    ListInto(folder, out);
    return out;
}

}  // namespace hearth
