#pragma once
// The packaged data reader: read-only content shipped with the application (`--package`:
// Setting.xml, ab.zip, ab/). On desktop the root is a plain folder. On Android it is a "://"
// location inside the APK, and `file://` packages exercise the same branch on desktop: such
// reads go through an IRemoteReader (the HTTP client provides one).
//
// Paths are relative to the root, '/' or '\' separated; "." and "a/../b" are fine, but a path that
// would climb out of the root is refused with an error line, since packaged content must never
// reach other files. A path that itself contains "://" is read as that location; an absolute
// local path is accepted when it lies inside the root (callers often build paths from
// AppFacts::PackagedDataPath()).
//
// Ownership: the reader keeps a shared reference to its remote reader. Shared() is the
// process-wide instance the host initializes at boot; its remote reader is an HttpRemoteReader.
// Threading: main thread only.
#include <memory>
#include <optional>
#include <string>

namespace hearth::engine {

// Fetches one whole resource by location ("file:///...", "jar:file://...!/assets/...", "http://...").
// Returns nullopt when it is missing or cannot be fetched; implementations log the cause.
class IRemoteReader {
public:
    virtual ~IRemoteReader() = default;
    virtual std::optional<std::string> Read(const std::string& url) = 0;
};

class PackagedData {
public:
    PackagedData() = default;

    static PackagedData& Shared();

    // Sets the packaged data root: a folder or a "://" location. A trailing '/' is ignored.
    void Initialize(const std::string& root);
    const std::string& Root() const { return mRoot; }
    // True when reads of relative paths go through the remote reader.
    bool IsRemote() const;

    // Used for every "://" read; null (the default) makes such reads fail with an error line.
    void SetRemoteReader(std::shared_ptr<IRemoteReader> reader) { mRemoteReader = std::move(reader); }

    // The file's bytes; nullopt with a warning when missing, an error when refused or unreadable.
    std::optional<std::string> ReadBytes(const std::string& relativePath) const;
    // Like ReadBytes, without a leading UTF-8 byte order mark (text editors add one to XML files).
    std::optional<std::string> ReadText(const std::string& relativePath) const;
    // Whether the file exists; no warning when it does not. A "://" check fetches the whole file.
    bool Exists(const std::string& relativePath) const;

private:
    enum class Source { Local, Remote };
    struct Location {
        Source source;
        std::string where;  // file path or URL
    };

    // Maps a caller's path to where it lives; nullopt (logged) when refused.
    std::optional<Location> Resolve(const std::string& path) const;
    std::optional<std::string> Fetch(const Location& location, bool quietIfMissing) const;

    std::string mRoot;
    std::shared_ptr<IRemoteReader> mRemoteReader;
};

}  // namespace hearth::engine
