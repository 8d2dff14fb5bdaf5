// The development content server, met through the engine's HTTP client as the host meets it:
// files under the root with the query ignored, each fault kind once and then a normal answer,
// glob matching, paths that try to leave the root, start failures, and fault files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "dev/ContentServer.h"
#include "engine/HttpClient.h"

namespace hearth::dev {
namespace {

namespace fs = std::filesystem;
using Kind = FaultRule::Kind;
using Request = std::shared_ptr<engine::HttpRequest>;

constexpr std::size_t BUNDLE_BYTES = 64 * 1024;

std::string Bundle() {
    std::string body(BUNDLE_BYTES, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 31 + i / 253) & 0xFF);
    return body;
}

class ContentServerTest : public ::testing::Test {
public:
    void SetUp() override {
        root = dir.Path() / "root";
        dir.Write("root/android/a.ab", Bundle());
        dir.Write("root/1.0.0/config.txt", "ASSET#http://example/\n");
        dir.Write("secret.txt", "outside the root");
    }
    void StartServer() {
        std::string error;
        ASSERT_TRUE(server.Start(root.string(), 0, error)) << error;
        ASSERT_GT(server.Port(), 0);
    }
    // Runs one GET to its end (bounded: about 20 s at most).
    Request Fetch(const std::string& path) {
        Request r = client.Get(server.BaseUrl() + path);
        for (int i = 0; i < 400 && !r->IsDone(); ++i) {
            client.Poll();
            if (!r->IsDone()) client.WaitForActivity(0.05);
        }
        EXPECT_TRUE(r->IsDone()) << path << " did not end";
        return r;
    }

    test::TempDir dir;
    fs::path root;
    ContentServer server;
    engine::HttpClient client;
};

TEST_F(ContentServerTest, ServesFilesUnderTheRootIgnoringTheQuery) {
    StartServer();
    EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()));
    Request r = Fetch("/android/a.ab?r=1735520000000");
    ASSERT_TRUE(r->IsSucceeded()) << r->Error();
    EXPECT_EQ(r->Body(), Bundle());
    EXPECT_EQ(Fetch("/1.0.0/config.txt?r=2")->Body(), "ASSET#http://example/\n");

    // Files are read per request: one written after start is served.
    dir.Write("root/data/xversion.txt", "late|abc|4\n");
    EXPECT_EQ(Fetch("/data/xversion.txt")->Body(), "late|abc|4\n");

    for (const char* missing : {"/android/none.ab", "/android", "/"}) {
        Request m = Fetch(missing);
        EXPECT_FALSE(m->IsSucceeded()) << missing;
        EXPECT_EQ(m->Status(), 404) << missing;
    }
    EXPECT_EQ(server.RequestCount("/android/a.ab"), 1u);
    EXPECT_EQ(server.RequestCount("/android/none.ab"), 1u);
    EXPECT_EQ(server.RequestCount("/never"), 0u);
    EXPECT_EQ(server.TotalRequests(), 6u);
}

// Each kind changes one answer, and the next request for the same file is answered normally.
TEST_F(ContentServerTest, EachFaultChangesOneAnswerThenServesNormally) {
    struct Case {
        const char* name;
        FaultRule rule;
        std::function<void(const Request&)> check;
    };
    const std::string bundle = Bundle();
    const std::vector<Case> cases = {
        {"status",
         {"/android/*.ab", Kind::Status, 503, 0, 0, 1},
         [](const Request& r) {
             EXPECT_FALSE(r->IsSucceeded());
             EXPECT_EQ(r->Status(), 503);
         }},
        {"drop",
         {"/android/*.ab", Kind::Drop, 0, 0, 0, 1},
         [](const Request& r) {
             EXPECT_FALSE(r->IsSucceeded());
             EXPECT_EQ(r->Status(), 0) << "no answer at all";
         }},
        {"truncate",
         {"/android/*.ab", Kind::Truncate, 0, 1000, 0, 1},
         [](const Request& r) {
             EXPECT_FALSE(r->IsSucceeded());
             EXPECT_EQ(r->Status(), 200);
             EXPECT_EQ(r->BytesReceived(), 1000u);
         }},
        {"truncate to nothing",
         {"/android/*.ab", Kind::Truncate, 0, 0, 0, 1},
         [](const Request& r) {
             EXPECT_FALSE(r->IsSucceeded());
             EXPECT_EQ(r->BytesReceived(), 0u);
         }},
        {"wrong bytes",
         {"/android/*.ab", Kind::WrongBytes, 0, 0, 0, 1},
         [&bundle](const Request& r) {
             ASSERT_TRUE(r->IsSucceeded()) << r->Error();
             ASSERT_EQ(r->Body().size(), bundle.size());
             EXPECT_NE(r->Body(), bundle);
         }},
        {"overlong",
         {"/android/*.ab", Kind::Overlong, 0, 300000, 0, 1},
         [&bundle](const Request& r) {
             ASSERT_TRUE(r->IsSucceeded()) << r->Error();
             ASSERT_EQ(r->Body().size(), bundle.size() + 300000);
             EXPECT_EQ(r->Body().substr(0, bundle.size()), bundle);
         }},
        {"huge",
         {"/android/*.ab", Kind::Huge, 0, 300000, 0, 1},
         [&bundle](const Request& r) {
             ASSERT_TRUE(r->IsSucceeded()) << r->Error();
             ASSERT_EQ(r->Body().size(), 300000u);
             EXPECT_EQ(r->Body().substr(0, bundle.size()), bundle);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentServer one;
        std::string error;
        one.SetFaults({c.rule});
        ASSERT_TRUE(one.Start(root.string(), 0, error)) << error;
        engine::HttpClient fresh;
        auto fetch = [&](const std::string& path) {
            Request r = fresh.Get(one.BaseUrl() + path);
            for (int i = 0; i < 400 && !r->IsDone(); ++i) {
                fresh.Poll();
                if (!r->IsDone()) fresh.WaitForActivity(0.05);
            }
            EXPECT_TRUE(r->IsDone());
            return r;
        };
        // Another path is not matched and does not use up the rule.
        EXPECT_TRUE(fetch("/1.0.0/config.txt")->IsSucceeded());
        c.check(fetch("/android/a.ab?r=1"));
        Request again = fetch("/android/a.ab?r=2");
        ASSERT_TRUE(again->IsSucceeded()) << again->Error();
        EXPECT_EQ(again->Body(), bundle);
        EXPECT_EQ(one.RequestCount("/android/a.ab"), 2u);
    }
}

TEST_F(ContentServerTest, DelayHoldsTheAnswerAndStopWakesIt) {
    server.SetFaults({{"/android/a.ab", Kind::Delay, 0, 0, 0.3, 1}});
    StartServer();
    auto start = std::chrono::steady_clock::now();
    Request r = Fetch("/android/a.ab");
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.25);
    ASSERT_TRUE(r->IsSucceeded()) << r->Error();
    EXPECT_EQ(r->Body(), Bundle());

    // A request held by a long delay does not hold up Stop.
    server.SetFaults({{"/android/a.ab", Kind::Delay, 0, 0, 25, -1}});
    Request held = client.Get(server.BaseUrl() + "/android/a.ab");
    for (int i = 0; i < 200 && server.RequestCount("/android/a.ab") < 2; ++i) {
        client.Poll();
        client.WaitForActivity(0.05);
    }
    ASSERT_EQ(server.RequestCount("/android/a.ab"), 2u);
    start = std::chrono::steady_clock::now();
    server.Stop();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_FALSE(server.IsRunning());
}

TEST_F(ContentServerTest, RulesMatchByGlobAndCountTheirUses) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"/android/*.ab", "/android/a.ab", true},   {"/android/?.ab", "/android/a.ab", true},
        {"/android/??.ab", "/android/a.ab", false}, {"*", "/android/a.ab", true},
        {"/*/a.ab", "/android/a.ab", true},         {"/data/*", "/android/a.ab", false},
        {"/android/*.txt", "/android/a.ab", false}, {"/android/a.ab", "/android/a.ab", true},
        {"/android/a", "/android/a.ab", false},     {"*/version.txt", "/android/version.txt", true},
    };
    StartServer();
    for (const Case& c : cases) {
        server.SetFaults({{c.pattern, Kind::Status, 418, 0, 0, -1}});
        EXPECT_EQ(Fetch(c.path)->Status(), c.matches ? 418 : (std::string(c.path) == "/android/a.ab" ? 200 : 404))
            << c.pattern << " on " << c.path;
    }
    // The first rule with uses left applies; a rule with -1 uses never runs out.
    server.SetFaults({{"/android/*", Kind::Status, 503, 0, 0, 2}, {"*", Kind::Status, 404, 0, 0, -1}});
    std::vector<long> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(Fetch("/android/a.ab")->Status());
    EXPECT_EQ(statuses, (std::vector<long>{503, 503, 404, 404}));
    // Replacing the rules starts the counts again.
    server.SetFaults({{"/android/*", Kind::Status, 503, 0, 0, 1}});
    EXPECT_EQ(Fetch("/android/a.ab")->Status(), 503);
    EXPECT_EQ(Fetch("/android/a.ab")->Status(), 200);
}

TEST_F(ContentServerTest, NeverServesAFileOutsideTheRoot) {
    fs::create_directory_symlink(dir.Path(), root / "up");
    fs::create_symlink(dir.Path() / "secret.txt", root / "leak.txt");
    fs::create_symlink(root / "android" / "a.ab", root / "inside.ab");  // a link within the root is fine
    StartServer();
    for (const char* path : {"/%2e%2e/secret.txt", "/android/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt",
                             "/up/secret.txt", "/leak.txt", "/up/../secret.txt"}) {
        Request r = Fetch(path);
        EXPECT_FALSE(r->IsSucceeded()) << path;
        EXPECT_TRUE(r->Status() == 403 || r->Status() == 404) << path << ": " << r->Status();
        EXPECT_EQ(r->Body().find("outside the root"), std::string::npos) << path;
    }
    EXPECT_EQ(Fetch("/inside.ab")->Body(), Bundle());
}

TEST_F(ContentServerTest, StartRefusesAMissingRootAndABusyPort) {
    std::string error;
    EXPECT_FALSE(server.Start((dir.Path() / "none").string(), 0, error));
    EXPECT_NE(error.find("none"), std::string::npos) << error;
    EXPECT_FALSE(server.IsRunning());
    EXPECT_FALSE(server.Start((dir.Path() / "secret.txt").string(), 0, error)) << "a file is no folder";

    StartServer();
    ContentServer second;
    error.clear();
    EXPECT_FALSE(second.Start(root.string(), server.Port(), error));
    EXPECT_NE(error.find(std::to_string(server.Port())), std::string::npos) << error;
    // The first one still serves; a stopped server can start again.
    EXPECT_TRUE(Fetch("/android/a.ab")->IsSucceeded());
    server.Stop();
    ASSERT_TRUE(server.Start(root.string(), 0, error)) << error;
    EXPECT_TRUE(Fetch("/android/a.ab")->IsSucceeded());
}

TEST_F(ContentServerTest, LoadsFaultFiles) {
    const fs::path good = dir.Write("faults.json", R"([
        {"path": "/android/*.ab", "status": 503, "times": 1},
        {"path": "/data/*", "drop": true},
        {"path": "/a", "truncate": 1000, "times": 3},
        {"path": "/b", "delay": 0.5},
        {"path": "/c", "wrong": true, "times": -1},
        {"path": "/d", "overlong": 1073741824},
        {"path": "/e", "huge": 5}
    ])");
    std::vector<FaultRule> rules;
    std::string error;
    ASSERT_TRUE(ContentServer::LoadFaults(good.string(), rules, error)) << error;
    ASSERT_EQ(rules.size(), 7u);
    EXPECT_EQ(rules[0].pattern, "/android/*.ab");
    EXPECT_EQ(rules[0].kind, Kind::Status);
    EXPECT_EQ(rules[0].status, 503);
    EXPECT_EQ(rules[0].times, 1);
    EXPECT_EQ(rules[1].kind, Kind::Drop);
    EXPECT_EQ(rules[1].times, -1);
    EXPECT_EQ(rules[2].kind, Kind::Truncate);
    EXPECT_EQ(rules[2].bytes, 1000u);
    EXPECT_EQ(rules[2].times, 3);
    EXPECT_EQ(rules[3].kind, Kind::Delay);
    EXPECT_DOUBLE_EQ(rules[3].seconds, 0.5);
    EXPECT_EQ(rules[4].kind, Kind::WrongBytes);
    EXPECT_EQ(rules[5].kind, Kind::Overlong);
    EXPECT_EQ(rules[5].bytes, 1073741824u);
    EXPECT_EQ(rules[6].kind, Kind::Huge);

    struct Bad {
        const char* text;
        const char* reason;  // a fragment of the error
    };
    const Bad bads[] = {
        {"[{\"path\": \"/a\", \"status\": 503", "not valid JSON"},
        {"{\"path\": \"/a\", \"status\": 503}", "array"},
        {"[{\"status\": 503}]", "rule 1"},
        {"[{\"path\": \"/a\", \"drop\": true}, {\"path\": \"/b\", \"status\": 503, \"drop\": true}]", "rule 2"},
        {"[{\"path\": \"/a\"}]", "exactly one"},
        {"[{\"path\": \"/a\", \"stall\": true}]", "stall"},
        {"[{\"path\": \"/a\", \"status\": 42}]", "status"},
        {"[{\"path\": \"/a\", \"truncate\": -5}]", "truncate"},
        {"[{\"path\": \"/a\", \"delay\": 3600}]", "delay"},
        {"[{\"path\": \"/a\", \"overlong\": -1}]", "overlong"},
        {"[{\"path\": \"/a\", \"drop\": true, \"times\": 0}]", "times"},
        {"[3]", "rule 1"},
    };
    for (const Bad& bad : bads) {
        const fs::path file = dir.Write("bad.json", bad.text);
        rules = {FaultRule{}};
        error.clear();
        EXPECT_FALSE(ContentServer::LoadFaults(file.string(), rules, error)) << bad.text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(bad.reason), std::string::npos) << bad.text << " -> " << error;
        EXPECT_EQ(rules.size(), 1u) << "rules untouched on a bad file";
    }
    EXPECT_FALSE(ContentServer::LoadFaults((dir.Path() / "none.json").string(), rules, error));
    EXPECT_NE(error.find("none.json"), std::string::npos);
}

}  // namespace
}  // namespace hearth::dev
