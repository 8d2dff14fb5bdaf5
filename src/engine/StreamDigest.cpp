#include "engine/StreamDigest.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace hearth::engine {

struct StreamDigest::Impl {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    bool ok = false;
    std::string pending;  // producer side, not yet handed over

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queue;  // handed over, not yet hashed (under lock)
    std::size_t queued = 0;         // bytes in queue (under lock)
    bool closing = false;           // no more chunks come (under lock)
    bool dropping = false;          // the digest is not wanted any more (under lock)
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
            }
            // The context is the worker's alone while it runs.
            if (ok) ok = EVP_DigestUpdate(ctx.get(), chunk.data(), chunk.size()) == 1;
            {
                std::lock_guard guard(lock);
                queued -= chunk.size();
            }
            changed.notify_all();
        }
    }

    void HandOver() {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return queued < MAX_QUEUED; });
        queued += pending.size();
        queue.push_back(std::move(pending));
        pending = std::string();
        pending.reserve(CHUNK);
        guard.unlock();
        changed.notify_all();
        if (!worker.joinable()) worker = std::thread([this] { Run(); });
    }

    void Stop(bool drop) {
        {
            std::lock_guard guard(lock);
            closing = true;
            dropping = drop;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
    }
};

StreamDigest::StreamDigest() : mImpl(std::make_unique<Impl>()) {
    mImpl->ok = mImpl->ctx && EVP_DigestInit_ex(mImpl->ctx.get(), EVP_md5(), nullptr) == 1;
    mImpl->pending.reserve(CHUNK);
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

std::string StreamDigest::Finish() {
    Impl& d = *mImpl;
    d.Stop(false);  // the worker hashes what is queued, then ends
    if (d.ok && !d.pending.empty()) d.ok = EVP_DigestUpdate(d.ctx.get(), d.pending.data(), d.pending.size()) == 1;
    d.pending.clear();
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
