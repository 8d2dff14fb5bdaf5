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
// One stream's hashing state. The context is the hashing thread's while chunks of the stream
// are outstanding, the producer's once none are.
struct Stream {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    bool ok = false;
    // Under the thread's lock:
    std::size_t queued = 0;       // bytes handed over, not yet hashed
    std::size_t outstanding = 0;  // chunks handed over, not yet hashed (or skipped)
    bool closing = false;         // no more chunks come
    bool dropped = false;         // the digest is not wanted any more
};

}  // namespace

struct DigestThread::Impl {
    struct Job {
        std::shared_ptr<Stream> stream;
        std::string chunk;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;   // under lock
    bool stopping = false;  // under lock
    std::thread worker;

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return !jobs.empty() || stopping; });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                if (job.stream->dropped) {
                    --job.stream->outstanding;
                    continue;
                }
            }
            Stream& s = *job.stream;
            if (s.ok) s.ok = EVP_DigestUpdate(s.ctx.get(), job.chunk.data(), job.chunk.size()) == 1;
            {
                std::lock_guard guard(lock);
                s.queued -= job.chunk.size();
                --s.outstanding;
            }
            ChunkPool::Give(std::move(job.chunk));
            changed.notify_all();
        }
    }

    void HandOver(const std::shared_ptr<Stream>& stream, std::string chunk) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return stream->queued < StreamDigest::MAX_QUEUED; });
        stream->queued += chunk.size();
        ++stream->outstanding;
        jobs.push_back(Job{stream, std::move(chunk)});
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
        guard.unlock();
        changed.notify_all();
    }
};

DigestThread::DigestThread() : mImpl(std::make_unique<Impl>()) {}

DigestThread::~DigestThread() {
    {
        std::lock_guard guard(mImpl->lock);
        mImpl->stopping = true;
    }
    mImpl->changed.notify_all();
    if (mImpl->worker.joinable()) mImpl->worker.join();
}

struct StreamDigest::Impl {
    std::shared_ptr<DigestThread> thread;
    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
    std::string pending;  // producer side, not yet handed over

    DigestThread::Impl& Hasher() { return thread->Get(); }
    void HandOver() {
        Hasher().HandOver(stream, std::move(pending));
        pending = ChunkPool::Take();
    }
};

StreamDigest::StreamDigest(std::shared_ptr<DigestThread> thread) : mImpl(std::make_unique<Impl>()) {
    mImpl->thread = thread ? std::move(thread) : std::make_shared<DigestThread>();
    Stream& s = *mImpl->stream;
    s.ok = s.ctx && EVP_DigestInit_ex(s.ctx.get(), EVP_md5(), nullptr) == 1;
    mImpl->pending = ChunkPool::Take();
}

StreamDigest::~StreamDigest() {
    DigestThread::Impl& hasher = mImpl->Hasher();
    {
        std::lock_guard guard(hasher.lock);
        mImpl->stream->dropped = true;
    }
    hasher.changed.notify_all();
    ChunkPool::Give(std::move(mImpl->pending));
    // An own thread ends here (with the last holder of the shared one otherwise).
}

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
    Impl& d = *mImpl;
    {
        std::lock_guard guard(d.Hasher().lock);
        if (d.stream->closing) return;
    }
    // What is left is hashed on the thread too, so the producer never waits for it here.
    if (!d.pending.empty()) d.HandOver();
    std::lock_guard guard(d.Hasher().lock);
    d.stream->closing = true;
}

bool StreamDigest::IsReady() const {
    std::lock_guard guard(mImpl->Hasher().lock);
    return mImpl->stream->closing && mImpl->stream->outstanding == 0;
}

std::string StreamDigest::Finish() {
    Impl& d = *mImpl;
    Close();
    {
        DigestThread::Impl& hasher = d.Hasher();
        std::unique_lock guard(hasher.lock);
        hasher.changed.wait(guard, [&] { return d.stream->outstanding == 0; });
    }
    Stream& s = *d.stream;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!s.ok || EVP_DigestFinal_ex(s.ctx.get(), digest, &length) != 1) return {};
    s.ok = false;
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(HEX[digest[i] >> 4]);
        out.push_back(HEX[digest[i] & 15]);
    }
    return out;
}

}  // namespace hearth::engine
