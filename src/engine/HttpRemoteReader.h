#pragma once
// The packaged data reader's remote reader (PackagedData's "://" branch): fetches one whole
// resource by URL (file://, http://, https://) with the engine's HTTP client and waits for it.
//
// The wait blocks its caller, as the packaged data reader's interface is synchronous, so it is
// bounded: the client's connect time-out and low-speed limit end a dead transfer, and no read
// lasts longer than the reader's whole-read limit (seconds). A missing resource (404, 410, a
// missing file://) gives nullopt quietly, since the packaged data reader decides whether a
// missing file is worth a warning; any other failure logs an error line with its cause.
//
// Ownership: the reader owns its own client (made on the first read), separate from the
// engine's, so a read never moves or waits on the frame's transfers. Threading: main thread.
#include <memory>
#include <optional>
#include <string>

#include "engine/HttpClient.h"
#include "engine/PackagedData.h"

namespace hearth::engine {

class HttpRemoteReader : public IRemoteReader {
public:
    static constexpr double DEFAULT_MAX_SECONDS = 60;

    explicit HttpRemoteReader(const HttpOptions& options = {}, double maxSeconds = DEFAULT_MAX_SECONDS)
        : mOptions(options), mMaxSeconds(maxSeconds) {}

    std::optional<std::string> Read(const std::string& url) override;

private:
    HttpOptions mOptions;
    double mMaxSeconds;
    std::unique_ptr<HttpClient> mClient;
};

}  // namespace hearth::engine
