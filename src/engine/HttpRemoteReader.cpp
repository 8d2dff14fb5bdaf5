#include "engine/HttpRemoteReader.h"

#include <algorithm>
#include <chrono>

#include "engine/Log.h"

namespace hearth::engine {
namespace {
// Longest single wait between polls, in seconds: keeps the whole-read limit honest.
constexpr double POLL_SLICE = 0.1;
}  // namespace

std::optional<std::string> HttpRemoteReader::Read(const std::string& url) {
    using Clock = std::chrono::steady_clock;
    if (!mClient) mClient = std::make_unique<HttpClient>(mOptions);
    auto request = mClient->Get(url);
    const auto deadline = Clock::now() + std::chrono::duration<double>(mMaxSeconds);
    for (;;) {
        mClient->Poll();
        if (request->IsDone()) break;
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) {
            request->Abort();
            Log::Error("HttpRemoteReader: cannot read " + url + ": no answer within " +
                       std::to_string(static_cast<long>(mMaxSeconds)) + " s");
            return std::nullopt;
        }
        mClient->WaitForActivity(std::min(left, POLL_SLICE));
    }
    if (request->IsSucceeded()) return request->TakeBody();
    if (!request->IsNotFound()) Log::Error("HttpRemoteReader: cannot read " + url + ": " + request->Error());
    return std::nullopt;
}

}  // namespace hearth::engine
