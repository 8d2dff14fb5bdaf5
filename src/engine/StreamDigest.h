#pragma once
// The MD5 of a byte stream, computed beside whoever produces it: the producer hands over its
// bytes as they come and a hashing thread digests them meanwhile, so a download is checked while
// it arrives instead of being read back and hashed after it ends.
//
// The thread starts with the first full chunk, or at Close for what is left. Memory is bounded:
// when the hashing thread falls behind by more than MAX_QUEUED bytes, Update waits for it.
// Threading: Update and Finish from one thread (the producer's); the hashing thread is private.
#include <cstddef>
#include <memory>
#include <string>

namespace hearth::engine {

class StreamDigest {
public:
    static constexpr std::size_t CHUNK = 256 * 1024;           // bytes handed over at once
    static constexpr std::size_t MAX_QUEUED = 16 * 1024 * 1024;

    StreamDigest();
    ~StreamDigest();  // stops the hashing thread (what is queued is dropped)
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void Update(const char* data, std::size_t size);
    // No more bytes come: the hashing thread finishes what it has, while the producer goes on
    // with other work. Nothing may be given afterwards.
    void Close();
    // Closed and everything handed over is hashed: Finish will not wait.
    bool IsReady() const;
    // The digest of everything given, as 32 lower-case hex digits (empty if hashing failed);
    // closes first when needed and waits for the hashing thread.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace hearth::engine
