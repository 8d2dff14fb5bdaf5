#include "engine/StreamDigest.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hearth::engine {

namespace {
// Chunk buffers outlive the digests that used them, so a stream fills buffers whose pages are
// already there instead of faulting in fresh ones. A few are kept for the next stream.
class ChunkPool {
public:
    static constexpr std::size_t KEPT = 8;
    static std::string Take() {
        ChunkPool& pool = Shared();
        {
            std::lock_guard guard(pool.mLock);
            if (!pool.mFree.empty()) {
                std::string chunk = std::move(pool.mFree.back());
                pool.mFree.pop_back();
                return chunk;
            }
        }
        std::string chunk;
        chunk.reserve(StreamDigest::CHUNK);
        return chunk;
    }
    static void Give(std::string chunk) {
        chunk.clear();
        ChunkPool& pool = Shared();
        std::lock_guard guard(pool.mLock);
        if (pool.mFree.size() < KEPT) pool.mFree.push_back(std::move(chunk));
    }

private:
    static ChunkPool& Shared() {
        static ChunkPool pool;
        return pool;
    }
    std::mutex mLock;
    std::vector<std::string> mFree;
};
} // namespace

struct StreamDigest::Impl {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    bool ok = false;
    std::string pending;  // producer side, not yet handed over

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queue;  // handed over, not yet hashed (under lock)
    std::size_t queued = 0;         // bytes in queue (under lock)
    bool closing = false;           // no more chunks come (under lock)
    bool dropping = false;          // the digest is not wanted any more (under lock)
    bool hashing = false;           // the worker holds a chunk (under lock)
    std::thread worker;

    void Run() {
        for (;;) {
            std::string chunk;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return !queue.empty() || closing || dropping; });
                if (dropping || queue.empty()) return;
                chunk = std::move(queue.front());
                queue.pop_front();
                hashing = true;
            }
            // The context is the worker's alone while it runs.
            if (ok) ok = EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size()) == 1;
            {
                std::lock_guard guard(lock);
                queued -= chunk.size();
                hashing = false;
            }
            ChunkPool::Give(std::move(chunk));
            changed.notify_all();
        }
    }

    void HandOver() {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return queued < MAX_QUEUED; });
        queued += pending.size();
        queue.push_back(std::move(pending));
        guard.unlock();
        pending = ChunkPool::Take();
        changed.notify_all();
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
    }

    void Signal(bool drop) {
        {
            std::lock_guard guard(lock);
            closing = true;
            dropping = dropping || drop;
        }
        changed.notify_all();
    }
    void Stop(bool drop) {
        Signal(drop);
        if (worker.joinable()) worker.join();
    }
};

StreamDigest::StreamDigest() : mImpl(std::make_unique<Impl>()) {
    mImpl->ok = mImpl->ctx && EVP_DigestInit_ex(mImpl->ctx.get(), EVP_md5(), nullptr) == 1;
    mImpl->pending = ChunkPool::Take();
}

StreamDigest::~StreamDigest() { mImpl->Stop(true); }

void StreamDigest::Update(const char* data, std::size_t size) {
    Impl& d = *mImpl;
    while (size > 0) {
        std::size_t take = std::min(size, CHUNK - d.pending.size());
        d.pending.append(data, take);
        data += take;
        size -= take;
        if (d.pending.size() == CHUNK) d.HandOver();
    }
}

void StreamDigest::Close() {
    // What is left is hashed on the thread too, so the producer never waits for it here.
    if (!mImpl->pending.empty()) mImpl->HandOver();
    mImpl->Signal(false);
}

bool StreamDigest::IsReady() const {
    std::lock_guard guard(mImpl->lock);
    return mImpl->closing && mImpl->queue.empty() && !mImpl->hashing;
}

std::string StreamDigest::Finish() {
    Impl& d = *mImpl;
    d.Stop(false);  // the worker hashes what is queued, then ends
    if (d.ok && !d.pending.empty()) d.ok = EVP_DigestUpdate(d.ctx.get(), d.pending.data(), d.pending.size()) == 1;
    ChunkPool::Give(std::move(d.pending));
    d.pending = std::string();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!d.ok || EVP_DigestFinal_ex(d.ctx.get(), digest, &length) != 1) return {};
    d.ok = false;
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 15]);
    }
    return out;
}

} // namespace hearth::engine
