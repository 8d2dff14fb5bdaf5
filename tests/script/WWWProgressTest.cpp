// The legacy request object's progress against a real HTTP server on 127.0.0.1: bytes received
// over the announced length while the body arrives, 0 while no length is known, 1 once done.
#include <gtest/gtest.h>

#include "http/HttpTestServer.h"
#include "script/ScriptFixture.h"

namespace hearth::script_test {
namespace {

class WWWProgressTest : public ScriptTest {
protected:
    // Steps frames, moving the transfers between them, until `done` holds (bounded).
    bool StepUntil(const std::string& done) {
        for (int i = 0; i < 2000; ++i) {
            if (Eval(done) == "true") return true;
            engine.Step(DT);
            engine.WaitBetweenFrames(0.01);
        }
        return Eval(done) == "true";
    }

    test::HttpTestServer server;
};

TEST_F(WWWProgressTest, ProgressFollowsTheBytesOfTheAnnouncedLength) {
    SetGlobal("url", server.Url("/slow"));
    Run("www = Engine.WWW.New(url)");
    EXPECT_EQ(Eval("www.progress"), "0") << "nothing received yet";
    // The server sends half of the body and holds the rest until the gate opens.
    const std::string half = std::to_string(test::HttpTestServer::SLOW_BYTES / 2);
    ASSERT_TRUE(StepUntil("www.bytesDownloaded >= " + half)) << Eval("www.bytesDownloaded");
    EXPECT_EQ(Eval("www.bytesDownloaded"), half);
    EXPECT_EQ(Eval("www.progress"), "0.5");
    EXPECT_EQ(Eval("www.isDone"), "false");
    server.slowGate.Open();
    ASSERT_TRUE(StepUntil("www.isDone"));
    EXPECT_EQ(Eval("www.progress"), "1");
    EXPECT_EQ(Eval("#www.text"), std::to_string(test::HttpTestServer::SLOW_BYTES));
}

TEST_F(WWWProgressTest, EndedRequestsReadOneWhateverTheirOutcome) {
    struct Case {
        const char* path;
        const char* error;  // nil when it succeeds
    };
    const Case cases[] = {{"/data", "nil"}, {"/empty", "nil"}, {"/status/404", "404"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetGlobal("url", server.Url(c.path));
        Run("www = Engine.WWW.New(url)");
        ASSERT_TRUE(StepUntil("www.isDone"));
        EXPECT_EQ(Eval("www.progress"), "1");
        EXPECT_NE(Eval("www.error").find(c.error), std::string::npos) << Eval("www.error");
    }
}

// A chunked body announces no length: progress stays 0 until the request ends.
TEST_F(WWWProgressTest, AChunkedBodyReadsZeroUntilDone) {
    httplib::Server chunked;
    test::Gate gate;
    chunked.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("first ", 6);
            if (!gate.WaitOpen(test::HttpTestServer::HOLD_SECONDS)) return false;
            sink.write("second", 6);
            sink.done();
            return true;
        });
    });
    const int port = chunked.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { chunked.listen_after_bind(); });
    test::HttpTestServer::WaitRunning(chunked);
    struct Stop {
        httplib::Server& server;
        test::Gate& gate;
        std::thread& thread;
        ~Stop() {
            gate.Open();
            server.stop();
            thread.join();
        }
    } stop{chunked, gate, thread};
    SetGlobal("url", "http://127.0.0.1:" + std::to_string(port) + "/chunked");
    Run("www = Engine.WWW.New(url)");
    EXPECT_TRUE(StepUntil("www.bytesDownloaded >= 6"));
    EXPECT_EQ(Eval("www.progress"), "0");
    gate.Open();
    EXPECT_TRUE(StepUntil("www.isDone"));
    EXPECT_EQ(Eval("www.progress"), "1");
    EXPECT_EQ(Eval("www.text"), "first second");
}

}  // namespace
}  // namespace hearth::script_test
