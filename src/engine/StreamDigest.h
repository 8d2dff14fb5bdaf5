#pragma once
// The MD5 of a byte stream, computed beside whoever produces it: the producer hands over its
// bytes as they come and a hashing thread digests them meanwhile, so a download is checked while
// it arrives instead of being read back and hashed after it ends.
//
// The hashing thread is the stream's own, or a DigestThread shared by many streams (a batch of
// downloads then costs one thread, not one per file); it starts with the first chunk handed
// over: a full chunk, or at Close for what is left. Memory is bounded: when the hashing thread
// falls behind a stream by more than MAX_QUEUED bytes, that stream's Update waits for it.
// Threading: Update and Finish from one thread (the producer's); the hashing thread is private.
#include <cstddef>
#include <memory>
#include <string>

namespace hearth::engine {

// One hashing thread for many streams: chunks are hashed in the order they are handed over.
// Held by shared_ptr by its owner and by every stream that uses it; the thread ends with the
// last holder (a stream that is dropped has its queued chunks skipped).
class DigestThread {
public:
    DigestThread();
    ~DigestThread();
    DigestThread(const DigestThread&) = delete;
    DigestThread& operator=(const DigestThread&) = delete;

    struct Impl;
    Impl& Get() { return *mImpl; }

private:
    std::unique_ptr<Impl> mImpl;
};

class StreamDigest {
public:
    static constexpr std::size_t CHUNK = 256 * 1024;  // bytes handed over at once
    static constexpr std::size_t MAX_QUEUED = 16 * 1024 * 1024;

    // Without `thread`, the stream starts a hashing thread of its own.
    explicit StreamDigest(std::shared_ptr<DigestThread> thread = nullptr);
    ~StreamDigest();  // what is queued is dropped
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

}  // namespace hearth::engine
