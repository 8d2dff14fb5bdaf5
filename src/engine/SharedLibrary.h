#pragma once
// A shared library opened on first use rather than by the dynamic loader at start, so that a
// command loads only the libraries it calls into (`hearth exec` opens no window, plays no sound
// and may fetch nothing). The library stays open for the life of the process.

#include <initializer_list>
#include <string>

namespace hearth::engine {

class SharedLibrary {
public:
    // Opens the first of `files` that the loader finds; Error() says why none did.
    explicit SharedLibrary(std::initializer_list<const char*> files);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The named function or object; null, with Error() naming it, when the library lacks it.
    void* Symbol(const char* name);
    // Empty while the library is open and has had every symbol asked of it.
    const std::string& Error() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mFile;
    std::string mError;
};

}  // namespace hearth::engine
