// The engine's HTTP client against real loopback servers, driven frame by frame by the engine.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/HttpClient.h"
#include "engine/HttpRemoteReader.h"
#include "engine/PackagedData.h"
#include "engine/StreamDigest.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "http/HttpTestServer.h"
#include "app/Util.h"
#include "support/TestSupport.h"

namespace hearth::engine {
namespace {

namespace fs = std::filesystem;
using test::HttpTestServer;
using test::LogCapture;
using test::RawPort;
using test::TempDir;

// With at most 5 ms of waiting per frame, 4000 frames add up to about 20 seconds of waiting. That
// is longer than the 10 seconds a server handler holds a reply back, so a held reply ends before
// the frames run out.
constexpr int MAX_FRAMES = 4000;
constexpr double FRAME_DT = 1.0 / 60;
constexpr double WAIT_SECONDS = 0.005;  // longest wait for network activity between two frames

class HttpClientTest : public ::testing::Test {
protected:
    // Steps frames until `done` holds or MAX_FRAMES have run; between frames it waits for network
    // activity (briefly) rather than sleeping. The engine's client polls itself in each frame.
    bool StepUntil(const std::function<bool()>& done) {
        // The condition is tested before each step, so one that already holds costs no frame.
        for (int i = 0; i < MAX_FRAMES; ++i) {
            if (done()) return true;
            mEngine.Step(FRAME_DT);
            mHttp.WaitForActivity(WAIT_SECONDS);
        }
        // The last step may have met the condition after the last test in the loop, so it is
        // tested once more.
        return done();
    }
    bool StepUntilDone(const std::shared_ptr<HttpRequest>& request) {
        return StepUntil([&] { return request->IsDone(); });
    }

    // Members are destroyed in reverse order, so the folder outlives the engine and the server
    // that may still have files in it open.
    TempDir mDir;
    LogCapture mLog;
    HttpTestServer mServer;
    Engine mEngine;  // after the server: its client closes its connections before the server stops
    // Bound to the engine's own client, so it must be declared after mEngine. Stepping the engine
    // is what drives these requests.
    HttpClient& mHttp = mEngine.GetService<HttpClient>();
};

TEST_F(HttpClientTest, GetsBodiesIntoMemory) {
    struct Case {
        const char* path;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/data", mServer.Data()},
        {"/redirect", mServer.Data()},
        {"/empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto request = mHttp.Get(mServer.Url(c.path));
        EXPECT_FALSE(request->IsDone());  // nothing happens inside the call itself
        ASSERT_TRUE(StepUntilDone(request));
        EXPECT_TRUE(request->IsSucceeded()) << request->Error();
        // For /redirect this is the status of the final answer, not the 302 on the way.
        EXPECT_EQ(request->Status(), 200);
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->Body(), c.body);
        // For /data and /redirect this is 300 * 1024 = 307200 bytes.
        EXPECT_EQ(request->BytesReceived(), c.body.size());
    }
    EXPECT_EQ(mHttp.ActiveCount(), 0u);
}

// Every way a request can fail, for a GET and for a download: the failure carries the status
// and a reason, and a download leaves no file behind.
TEST_F(HttpClientTest, FailuresReportStatusAndReason) {
    RawPort dropping(true);
    // Bound but not listening: the port stays reserved for the whole test, so no other process can
    // take it and answer.
    RawPort refusing(false);
    struct Case {
        const char* name;
        std::string url;
        // Stays 0 when the connection ends before any status line. A refused redirect keeps the
        // 302 of the answer that asked for it.
        long status;
        // An empty fragment is found in any string, so for the dropped connection only the check
        // for a non-empty Error() has force.
        const char* reason;  // a fragment of Error()
        bool notFound;
    };
    const std::vector<Case> cases = {
        {"not found", mServer.Url("/status/404"), 404, "404 Not Found", true},
        {"server error", mServer.Url("/status/500"), 500, "500 Internal Server Error", false},
        {"truncated body", mServer.Url("/truncated"), 200, "bytes remaining", false},
        {"dropped before answering", dropping.Url("/data"), 0, "", false},
        {"connection refused", refusing.Url("/data"), 0, "Couldn't connect", false},
        {"redirect to a local file", mServer.Url("/redirect-file"), 302, "file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test does not create "out" itself, and each case has its own target, so a leftover
        // from one cannot hide in another.
        const std::string path = (mDir.Path() / "out" / c.name).string();
        auto get = mHttp.Get(c.url);
        auto download = mHttp.Download(c.url, path);
        // Both requests for the URL are in flight together, so the wait ends only when the slower
        // one has finished.
        ASSERT_TRUE(StepUntil([&] { return get->IsDone() && download->IsDone(); }));
        for (const auto& request : {get, download}) {
            EXPECT_FALSE(request->IsSucceeded());
            EXPECT_EQ(request->Status(), c.status);
            EXPECT_NE(request->Error(), "");
            EXPECT_NE(request->Error().find(c.reason), std::string::npos) << request->Error();
            EXPECT_EQ(request->IsNotFound(), c.notFound);
        }
        EXPECT_FALSE(fs::exists(path));
        // The truncated case is left out because it has status 200 and real content does arrive
        // before the connection closes.
        if (c.status >= 400) {
            EXPECT_EQ(download->BytesReceived(), 0u) << "an error page counted as content";
        }
    }
    // Error pages stay readable in memory: servers put details there.
    auto page = mHttp.Get(mServer.Url("/status/503"));
    // The body of a failed GET is kept, unlike that of a failed download, which has to leave the
    // disk alone.
    ASSERT_TRUE(StepUntilDone(page));
    EXPECT_EQ(page->Body(), "error page 503");
    EXPECT_EQ(mHttp.ActiveCount(), 0u);
}

// A checked download hashes its bytes while they arrive: the digest is the file's, for bodies
// below and above the hand-over size of the hashing thread, and a failed transfer has none.
TEST_F(HttpClientTest, CheckedDownloadsKnowTheirDigest) {
    struct Case {
        const char* path;
        std::string body;  // empty with ok false: the download fails
        bool ok;
    };
    const std::vector<Case> cases = {
        {"/data", mServer.Data(), true},
        {"/empty", "", true},
        {"/truncated", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases share one path, so each download after the first finds whatever the one before
        // it left there.
        const std::string path = (mDir.Path() / "checked.bin").string();
        auto download = mHttp.Download(mServer.Url(c.path), path, engine::DownloadCheck::Md5);
        ASSERT_TRUE(StepUntilDone(download));
        ASSERT_EQ(download->IsSucceeded(), c.ok) << download->Error();
        if (c.ok) {
            // The first check compares the digest taken in flight with the bytes served, the
            // second compares the file on disk with the same bytes. Together they show that what
            // was hashed is also what was written.
            EXPECT_EQ(download->Md5(), Util::MD5(c.body));
            EXPECT_EQ(Util::MD5File(path), Util::MD5(c.body));
        } else {
            EXPECT_EQ(download->Md5(), "");
        }
        // The same URL without the check has no digest, even when the transfer succeeds.
        auto plain = mHttp.Download(mServer.Url(c.path), path);
        ASSERT_TRUE(StepUntilDone(plain));
        EXPECT_EQ(plain->Md5(), "");
    }
}

// Downloads in flight together, hashed by one shared thread: each knows the digest of its own
// bytes, and one that fails leaves the others' digests whole.
TEST_F(HttpClientTest, DownloadsSharingADigestThreadKnowTheirOwnDigest) {
    // Each download is handed this same pointer, so all their bytes pass through one hashing
    // thread.
    auto thread = std::make_shared<DigestThread>();
    struct Case {
        const char* path;
        std::string body;
        bool ok;
    };
    // The failing transfer sits between good ones, and /data appears twice, so the first and last
    // downloads must reach the same digest independently.
    const std::vector<Case> cases = {{"/data", mServer.Data(), true},
                                     {"/truncated", "", false},
                                     {"/empty", "", true},
                                     {"/data", mServer.Data(), true}};
    std::vector<std::shared_ptr<HttpRequest>> downloads;
    // Files are named by index because the paths repeat: two downloads of /data must not write to
    // one file.
    for (std::size_t i = 0; i < cases.size(); ++i)
        downloads.push_back(mHttp.Download(mServer.Url(cases[i].path), (mDir.Path() / std::to_string(i)).string(),
                                           DownloadCheck::Md5, HttpClient::NO_LIMIT, thread));
    ASSERT_TRUE(StepUntil(
        [&] { return std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d->IsDone(); }); }));
    // The digests finish by themselves once the transfers are done (bounded: the thread is idle soon).
    for (int spin = 0; spin < 1000000 &&
                       !std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d->IsMd5Ready(); });
         ++spin)
        std::this_thread::yield();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // This holds for the failed download too: it becomes ready and then reports an empty
        // digest, so a caller waiting on IsMd5Ready does not hang.
        EXPECT_TRUE(downloads[i]->IsMd5Ready());
        ASSERT_EQ(downloads[i]->IsSucceeded(), cases[i].ok) << downloads[i]->Error();
        EXPECT_EQ(downloads[i]->Md5(), cases[i].ok ? Util::MD5(cases[i].body) : "");
    }
}

// Streams sharing one hashing thread, fed in turns across chunk boundaries: each digest is its
// own stream's, and a stream dropped half-way takes nothing from the others.
TEST(StreamDigestTest, StreamsSharingAThreadKeepTheirBytesApart) {
    auto thread = std::make_shared<DigestThread>();
    std::vector<std::string> bodies;
    // The lengths cover no bytes at all, a single byte, exactly one chunk, and three full chunks
    // with 17 bytes left over.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, StreamDigest::CHUNK, 3 * StreamDigest::CHUNK + 17}) {
        std::string body(n, '\0');
        // Adding n shifts the pattern by the body's length. The two long bodies differ by 2 *
        // CHUNK + 17, an odd number, so they disagree at every shared index and a mixed-up chunk
        // would change the digest.
        for (std::size_t i = 0; i < n; ++i) body[i] = static_cast<char>((i * 31 + n) & 0xFF);
        bodies.push_back(body);
    }
    std::vector<std::unique_ptr<StreamDigest>> streams;
    // The bound is <=, giving one stream more than there are bodies. The extra one at the back is
    // the stream that gets dropped.
    for (std::size_t i = 0; i <= bodies.size(); ++i) streams.push_back(std::make_unique<StreamDigest>(thread));
    constexpr std::size_t STEP = 100000;  // not a divisor of the chunk size
    // Each round gives every unfinished stream one piece, so their bytes reach the shared thread
    // interleaved. The longest body sets the number of rounds.
    for (std::size_t at = 0; at < bodies.back().size(); at += STEP) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            // The last piece is cut to what remains: the one-byte body gets min(100000, 1) = 1
            // byte in the first round and is skipped afterwards. The empty body gets no Update at
            // all.
            if (at < bodies[i].size()) streams[i]->Update(bodies[i].data() + at, std::min(STEP, bodies[i].size() - at));
        }
        if (streams.back()) streams.back()->Update(bodies.back().data(), STEP);  // the one to drop
        // Dropped in the third round, after 300000 bytes and without Close, while the other long
        // stream is still being fed.
        if (at == 2 * STEP) streams.back().reset();
    }
    // Shows that the loop really reached the third round; a longest body of 200000 bytes or less
    // would have ended it before the drop.
    ASSERT_EQ(streams.back(), nullptr);
    for (auto& stream : streams)
        if (stream) stream->Close();
    // Closed streams become ready by themselves, without Finish (bounded: the thread is idle soon).
    for (int spin = 0;
         spin < 1000000 && !std::all_of(streams.begin(), streams.end() - 1, [](const auto& s) { return s->IsReady(); });
         ++spin)
        std::this_thread::yield();
    // Counts over the bodies, not the streams, and so stops before the null entry at the back.
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_TRUE(streams[i]->IsReady()) << i;
        EXPECT_EQ(streams[i]->Finish(), Util::MD5(bodies[i])) << i;
    }
}

TEST_F(HttpClientTest, FailedDownloadKeepsTheFileItNeverWrote) {
    const fs::path target = mDir.Write("cache/a.ab", "older copy");
    auto download = mHttp.Download(mServer.Url("/status/404"), target.string());
    ASSERT_TRUE(StepUntilDone(download));
    EXPECT_FALSE(download->IsSucceeded());
    // Comparing the whole content catches both an error page written over the file and a clean-up
    // that deletes it.
    EXPECT_EQ(test::ReadFile(target), "older copy");
}

TEST_F(HttpClientTest, DownloadProgressIsReadableAcrossFrames) {
    // The test creates neither "new" nor "folder", so the download has to make the missing
    // folders.
    const std::string path = (mDir.Path() / "new" / "folder" / "slow.bin").string();
    auto download = mHttp.Download(mServer.Url("/slow"), path);
    std::uint64_t last = 0;
    bool shrank = false;
    auto watch = [&] {
        // The new count is compared before `last` is updated, and |= keeps a single drop on record
        // until the final check.
        shrank |= download->BytesReceived() < last;
        last = download->BytesReceived();
    };
    // Half of 4 MiB is 2097152 bytes, exactly what the server sends before it waits for slowGate.
    const std::uint64_t half = HttpTestServer::SLOW_BYTES / 2;
    ASSERT_TRUE(StepUntil([&] {
        watch();
        return download->BytesReceived() >= half;
    }));
    // The server holds back the second half: the frames keep going, the request is still open.
    for (int i = 0; i < 5; ++i) mEngine.Step(FRAME_DT);
    EXPECT_FALSE(download->IsDone());
    // Exact, not just at least half: the server has sent nothing beyond this point. The check must
    // come well within the 10 seconds the handler waits, after which it cuts the body short.
    EXPECT_EQ(download->BytesReceived(), half);

    // Must come after the checks on the half-way state, since the rest of the body may arrive in
    // any frame from here on.
    mServer.slowGate.Open();
    ASSERT_TRUE(StepUntil([&] {
        watch();
        return download->IsDone();
    }));
    EXPECT_FALSE(shrank);
    EXPECT_TRUE(download->IsSucceeded()) << download->Error();
    EXPECT_EQ(download->BytesReceived(), HttpTestServer::SLOW_BYTES);
    EXPECT_EQ(fs::file_size(path), HttpTestServer::SLOW_BYTES);
    EXPECT_EQ(test::ReadFile(path), mServer.Slow());
    EXPECT_EQ(download->Body(), "") << "a download is not also kept in memory";
}

TEST_F(HttpClientTest, PostsFormFieldsInOrder) {
    // "zeta" before "alpha" would expose sorting, the empty value must still be sent as "alpha=",
    // and the last value holds characters that would break the form if left unescaped.
    auto post = mHttp.PostForm(mServer.Url("/echo"), {{"zeta", "1"}, {"alpha", ""}, {"name", "x y&z=\xC3\xA9+"}});
    ASSERT_TRUE(StepUntilDone(post));
    ASSERT_TRUE(post->IsSucceeded()) << post->Error();
    // The server echoes the content type, the raw body and the decoded "name" field. The space
    // becomes %20, & becomes %26, = becomes %3D, the two UTF-8 bytes become %C3%A9 and + becomes
    // %2B; decoding gives the original value back.
    EXPECT_EQ(post->Body(), "application/x-www-form-urlencoded\n"
                            "zeta=1&alpha=&name=x%20y%26z%3D%C3%A9%2B\n"
                            "x y&z=\xC3\xA9+");
}

TEST_F(HttpClientTest, FileUrls) {
    const fs::path source = mDir.Write("pkg/ab/x.ab", mServer.Data());
    const std::string url = "file://" + source.string();
    const std::string copy = (mDir.Path() / "copy.ab").string();
    auto get = mHttp.Get(url);
    auto download = mHttp.Download(url, copy);
    auto missing = mHttp.Get("file://" + (mDir.Path() / "pkg/none.ab").string());
    ASSERT_TRUE(StepUntil([&] { return get->IsDone() && download->IsDone() && missing->IsDone(); }));

    EXPECT_TRUE(get->IsSucceeded()) << get->Error();
    // A file has no HTTP status, so 0 goes with success here. Callers must ask IsSucceeded()
    // rather than compare the status with 200.
    EXPECT_EQ(get->Status(), 0);
    EXPECT_EQ(get->Body(), mServer.Data());
    EXPECT_TRUE(download->IsSucceeded()) << download->Error();
    EXPECT_EQ(download->BytesReceived(), mServer.Data().size());
    EXPECT_EQ(test::ReadFile(copy), mServer.Data());
    EXPECT_FALSE(missing->IsSucceeded());
    // Not found is reported for a missing file as well, although there is no 404 to read it from.
    EXPECT_TRUE(missing->IsNotFound());
}

TEST_F(HttpClientTest, StalledTransferEndsByTheLowSpeedLimit) {
    HttpOptions options;
    // Set before the request is made, and short so that the test does not take long.
    options.lowSpeedSeconds = 1;
    mHttp.SetOptions(options);
    const auto start = std::chrono::steady_clock::now();
    auto request = mHttp.Get(mServer.Url("/stall"));
    ASSERT_TRUE(StepUntilDone(request));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(request->IsSucceeded());
    EXPECT_NE(request->Error().find("too slow"), std::string::npos) << request->Error();
    // The server would answer by itself after 10 seconds, so ending within 5 shows that the client
    // gave up first.
    EXPECT_LT(seconds, 5.0);
}

// Each way of giving up on an unfinished download frees its transfer and deletes its partial file.
TEST_F(HttpClientTest, CancelledTransfersAreFreed) {
    enum class Way { Abort, DropLastReference, StopOwnerTask };
    for (Way way : {Way::Abort, Way::DropLastReference, Way::StopOwnerTask}) {
        SCOPED_TRACE(static_cast<int>(way));
        const std::string path = (mDir.Path() / ("part" + std::to_string(static_cast<int>(way)))).string();
        std::shared_ptr<HttpRequest> held;
        // A weak reference lets the test watch the request without keeping it alive, which would
        // defeat the two ways that rely on the last owner letting go.
        std::weak_ptr<HttpRequest> seen;
        TaskHandle task;
        if (way == Way::StopOwnerTask) {
            // The coroutine takes what it needs as parameters. Those passed by value are copied
            // into its frame, whereas captures would live in the closure, which is gone after this
            // block while the task still runs. The client and `seen` are references and must
            // outlive the task.
            auto body = [](HttpClient& http, std::string url, std::string path,
                           std::weak_ptr<HttpRequest>& seen) -> Task {
                // This local is the only strong reference, so destroying the coroutine's frame
                // also releases the request.
                auto request = http.Download(url, path);
                seen = request;
                co_await request->Wait();
                ADD_FAILURE() << "the task was stopped; it must not resume";
            };
            task = mEngine.Tasks().Start(body(mHttp, mServer.Url("/slow"), path, seen));
        } else {
            held = mHttp.Download(mServer.Url("/slow"), path);
            seen = held;
        }
        // Waits for the first bytes so that there is a running transfer and a partial file to
        // clean up. The lock can fail while the task has not yet set `seen`; the strong reference
        // it gives ends with each test of the condition.
        ASSERT_TRUE(StepUntil([&] {
            auto request = seen.lock();
            return request && request->BytesReceived() > 0;
        }));
        ASSERT_EQ(mHttp.ActiveCount(), 1u);
        ASSERT_TRUE(fs::exists(path));

        switch (way) {
        case Way::Abort:
            // The request is done as soon as Abort returns, with no frame in between.
            held->Abort();
            EXPECT_TRUE(held->IsDone());
            EXPECT_FALSE(held->IsSucceeded());
            EXPECT_EQ(held->Error(), "Request aborted");
            break;
        case Way::DropLastReference: held.reset(); break;
        case Way::StopOwnerTask: mEngine.Tasks().Stop(task); break;
        }
        // After Abort the test still holds the request in `held`, so it is ended but not
        // destroyed.
        if (way != Way::Abort) {
            EXPECT_TRUE(seen.expired());
        }
        // No frame has run since the request was given up, so the transfer and the file must be
        // gone at once, not at the next poll.
        EXPECT_EQ(mHttp.ActiveCount(), 0u);
        EXPECT_FALSE(fs::exists(path));
        mEngine.Step(FRAME_DT);  // the client goes on polling without the freed transfer
    }
}

TEST_F(HttpClientTest, TasksAwaitRequests) {
    struct Result {
        std::string body;
        std::string posted;
        long status = -1;
        // Starts at -1 so that the expected 0 can only come from the task having measured it.
        long long framesForDoneWait = -1;
        bool finished = false;
    } result;
    // Three requests run one after another in a single task. Each result is copied out through
    // `out`, which must outlive the task.
    auto body = [](HttpClient& http, std::string base, Result& out) -> Task {
        auto get = http.Get(base + "/data");
        co_await get->Wait();
        out.body = get->Body();
        auto post = http.PostForm(base + "/echo", {{"name", "v"}});
        co_await post->Wait();
        out.posted = post->Body();
        auto missing = http.Get(base + "/status/404");
        co_await missing->Wait();
        out.status = missing->Status();
        const long long frame = Time::FrameCount();
        co_await missing->Wait();  // already done: no frame is lost
        out.framesForDoneWait = Time::FrameCount() - frame;
        out.finished = true;
    };
    // Url("") gives the server's address without a path, and the task appends its own routes.
    TaskHandle task = mEngine.Tasks().Start(body(mHttp, mServer.Url(""), result));
    ASSERT_TRUE(task);
    ASSERT_TRUE(StepUntil([&] { return result.finished; }));
    EXPECT_EQ(result.body, mServer.Data());
    EXPECT_EQ(result.posted, "application/x-www-form-urlencoded\nname=v\nv");
    EXPECT_EQ(result.status, 404);
    EXPECT_EQ(result.framesForDoneWait, 0);
    EXPECT_FALSE(mEngine.Tasks().IsRunning(task));
}

TEST_F(HttpClientTest, RequestsOutlivingTheClientEndFailed) {
    std::shared_ptr<HttpRequest> request;
    {
        // A client of its own, so it can be destroyed in mid-request while the engine's client
        // stays alive. No engine steps it, hence the Poll by hand.
        HttpClient own;
        request = own.Get(mServer.Url("/stall"));
        own.Poll();
    }
    // The client's destructor ends its open requests. The shared pointer keeps the object
    // readable, and code waiting on it sees a failure rather than waiting forever.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "HTTP client shut down");
}

// --- The packaged data reader's "://" branch -------------------------------------------------

class RemotePackageTest : public HttpClientTest {
protected:
    RemotePackageTest() {
        mDir.Write("pkg/ab/x.ab", mServer.Data());
        // The text starts with a UTF-8 byte order mark, which ReadText is expected to strip.
        mDir.Write("pkg/Setting.xml", "\xEF\xBB\xBF<Setting/>");
        mRoot = (mDir.Path() / "pkg").string();
        mServer.MountPackage(mRoot);
    }
    std::string mRoot;
};

TEST_F(RemotePackageTest, ReadsRemoteLocationsThroughTheClient) {
    for (const std::string& root : {"file://" + mRoot, mServer.Url("/pkg")}) {
        SCOPED_TRACE(root);
        PackagedData data;
        data.SetRemoteReader(std::make_shared<HttpRemoteReader>());
        data.Initialize(root);
        // Cleared after Initialize and on each pass, so the log checks below see only the reads of
        // this root.
        mLog.Clear();
        EXPECT_EQ(data.ReadBytes("ab/x.ab"), mServer.Data());
        EXPECT_EQ(data.ReadText("./Setting.xml"), "<Setting/>");
        EXPECT_TRUE(data.Exists("ab/x.ab"));
        EXPECT_FALSE(data.Exists("ab/none.ab"));
        // Asking Exists about a missing file must log nothing; only the read that follows may
        // warn.
        EXPECT_TRUE(mLog.Lines().empty()) << ::testing::PrintToString(mLog.Texts());
        EXPECT_EQ(data.ReadBytes("ab/none.ab"), std::nullopt);
        EXPECT_TRUE(mLog.Contains(LogLevel::Warn, "missing"));
        EXPECT_FALSE(mLog.Contains(LogLevel::Error, "")) << ::testing::PrintToString(mLog.Texts());
    }
    // A failure other than a missing file is an error with its cause.
    PackagedData data;
    data.SetRemoteReader(std::make_shared<HttpRemoteReader>());
    // With /status as the root, reading "500" requests /status/500, which turns a server error
    // into a package read.
    data.Initialize(mServer.Url("/status"));
    EXPECT_EQ(data.ReadBytes("500"), std::nullopt);
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "500 Internal Server Error"));
}

TEST_F(RemotePackageTest, TheSharedReaderUsesTheClient) {
    PackagedData& shared = PackagedData::Shared();
    // The shared reader outlives this test, so its root is remembered and put back for the tests
    // that follow.
    const std::string before = shared.Root();
    shared.Initialize("file://" + mRoot);
    EXPECT_EQ(shared.ReadBytes("ab/x.ab"), mServer.Data());
    shared.Initialize(before);
}

TEST_F(RemotePackageTest, SynchronousReadsAreBounded) {
    // The second argument limits a read to half a second. These reads block the caller and need no
    // engine frames.
    HttpRemoteReader reader({}, 0.5);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.Read(mServer.Url("/stall")), std::nullopt);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Well under the 10 seconds for which /stall holds its answer, with room for a slow machine.
    EXPECT_LT(seconds, 3.0);
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "no answer within"));
    // The reader is still usable afterwards.
    EXPECT_EQ(reader.Read(mServer.Url("/data")), mServer.Data());
}

// --- TLS --------------------------------------------------------------------------------------

// Writes a self-signed certificate for 127.0.0.1 and its key as PEM files.
bool WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The version field counts from zero, so 2 means X.509 version 3.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until an hour from now, so the dates give no reason to refuse it.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed: no
        // authority the client knows vouches for it.
        X509_set_issuer_name(cert, name);
        // Signing comes last because the signature covers the fields set above. X509_sign returns
        // the signature's size, or 0 on failure.
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* certFile = std::fopen(certPath.c_str(), "wb");
        FILE* keyFile = std::fopen(keyPath.c_str(), "wb");
        // The key is written without a cipher or passphrase, so the server can load it unattended.
        ok = certFile && keyFile && PEM_write_X509(certFile, cert) &&
             PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (certFile) std::fclose(certFile);
        if (keyFile) std::fclose(keyFile);
    }
    // Reached on failure too: both free functions accept null. The certificate holds its own
    // reference to the key, so each is released once.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

TEST_F(HttpClientTest, UntrustedCertificatesAreRefused) {
    const std::string cert = (mDir.Path() / "cert.pem").string();
    const std::string key = (mDir.Path() / "key.pem").string();
    ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/data", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    // Binding before the thread starts makes the port known here and lets the system pick a free
    // one.
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { tls.listen_after_bind(); });
    HttpTestServer::WaitRunning(tls);

    auto request = mHttp.Get("https://127.0.0.1:" + std::to_string(port) + "/data");
    // Kept rather than asserted at once: leaving the test with the thread still joinable would
    // terminate the whole program. The server is stopped and joined first.
    const bool done = StepUntilDone(request);
    tls.stop();
    thread.join();
    ASSERT_TRUE(done);
    EXPECT_FALSE(request->IsSucceeded());
    // The handler's reply must not reach the caller: the handshake fails before any content is
    // exchanged.
    EXPECT_EQ(request->Body(), "");
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
}

}  // namespace
}  // namespace hearth::engine
