// hearth serve, hearth echo and hearth dev as a user runs them: the served folder with its fault
// file until a signal, the echo server with its faults, the dev loop on a small game (packed,
// served, run, data folder fresh or kept), and the arguments and folders they refuse.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "app/SettingsFile.h"
#include "engine/HttpClient.h"

namespace hearth {
namespace {

namespace fs = std::filesystem;

constexpr const char* HEARTH_EXE = HEARTH_BINARY_DIR "/src/main/hearth";
const fs::path GAME = fs::path(HEARTH_FIXTURES) / "served_game";

std::shared_ptr<engine::HttpRequest> Fetch(engine::HttpClient& client, const std::string& url) {
    auto r = client.Get(url);
    for (int i = 0; i < 200 && !r->IsDone(); ++i) {
        client.Poll();
        if (!r->IsDone()) client.WaitForActivity(0.05);
    }
    EXPECT_TRUE(r->IsDone()) << url;
    return r;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(ServeCommandTest, ServesWithItsFaultFileUntilASignal) {
    test::TempDir dir;
    dir.Write("root/android/a.ab", "bundle bytes");
    const fs::path faults = dir.Write("faults.json", R"([{"path": "/android/*", "status": 503, "times": 1}])");
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string root = (dir.Path() / "root").string();
        test::ChildProcess serve({HEARTH_EXE, "serve", root, "--port", "0", "--faults", faults.string()},
                                 (dir.Path() / "serve.err").string());
        ASSERT_TRUE(serve.Started());
        const std::string line = serve.ReadLine();
        const std::string prefix = "serving " + root + " at http://127.0.0.1:";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << test::ReadFile(dir.Path() / "serve.err");
        ASSERT_EQ(line.back(), '/');
        const std::string url = line.substr(line.find(" at ") + 4);

        engine::HttpClient client;
        EXPECT_EQ(Fetch(client, url + "android/a.ab?r=1")->Status(), 503);
        auto r = Fetch(client, url + "android/a.ab?r=2");
        EXPECT_TRUE(r->IsSucceeded()) << r->Error();
        EXPECT_EQ(r->Body(), "bundle bytes");
        EXPECT_EQ(serve.Stop(signal), 0);
    }
}

// A blocking loopback client for the echo server: one frame out, `count` bytes back.
std::string EchoOnce(int port, const std::string& body, std::size_t count) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string frame = {static_cast<char>(body.size() >> 8), static_cast<char>(body.size() & 0xFF)};
        frame += body;
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char buffer[256];
        while (got.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return got;
}

TEST(EchoCommandTest, EchoesFramesWithItsFaultFileUntilASignal) {
    test::TempDir dir;
    const fs::path faults = dir.Write("faults.json", R"({"split": true, "drop": 1})");
    test::ChildProcess echo({HEARTH_EXE, "echo", "--port", "0", "--faults", faults.string()},
                            (dir.Path() / "echo.err").string());
    ASSERT_TRUE(echo.Started());
    const std::string line = echo.ReadLine();
    const std::string prefix = "echoing frames at 127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << test::ReadFile(dir.Path() / "echo.err");
    const int port = std::stoi(line.substr(prefix.size()));
    // Split into one-byte writes and dropped after the one echo: the frame whole, then the end.
    EXPECT_EQ(EchoOnce(port, "ping", 100), std::string("\0\4ping", 6));
    EXPECT_EQ(echo.Stop(SIGTERM), 0);
}

TEST(ServeCommandTest, BadArgumentsExitTwoWithOneLine) {
    test::TempDir dir;
    const std::string root = dir.Write("root/a.txt", "a").parent_path().string();
    const std::string badFaults = dir.Write("bad.json", R"([{"path": "/a"}])").string();
    const std::string missing = (dir.Path() / "missing").string();
    const std::string badEcho = dir.Write("bad-echo.json", R"({"split": 1})").string();
    const std::vector<std::vector<std::string>> cases = {
        {"serve"},
        {"serve", missing},
        {"serve", root, "--port", "http"},
        {"serve", root, "--port", "70000"},
        {"serve", root, "--port"},
        {"serve", root, "--faults", badFaults},
        {"serve", root, "--faults", missing},
        {"serve", root, "--verbose"},
        {"serve", root, root},
        {"echo", "--port", "x"},
        {"echo", "--faults", badEcho},
        {"echo", "--faults", missing},
        {"echo", "--verbose"},
        {"echo", "9000"},
        {"dev"},
        {"dev", missing},
        {"dev", GAME.string(), "--package", root},
        {"dev", GAME.string(), "--data", root},
        {"dev", GAME.string(), "--frames", "0"},
        {"dev", GAME.string(), GAME.string()},
        {"dev", GAME.string(), "--build"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> command = {HEARTH_EXE};
        command.insert(command.end(), args.begin(), args.end());
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        test::CommandResult r = test::RunCommand(command, dir.Path(), dir.Path(), 30);
        EXPECT_EQ(r.code, 2) << shown << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << shown << r.err;
        EXPECT_EQ(r.err.rfind("hearth: ", 0), 0u) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "build")) << "a refused dev command writes nothing";
}

class DevCommandTest : public ::testing::Test {
public:
    test::CommandResult Dev(const std::vector<std::string>& extra, const fs::path& game = GAME) {
        std::vector<std::string> command = {HEARTH_EXE, "dev", game.string(), "--headless", "--frames", "200",
                                            "--fixed-dt", "0.02"};
        command.insert(command.end(), extra.begin(), extra.end());
        return test::RunCommand(command, dir.Path(), dir.Path());
    }
    test::TempDir dir;
};

TEST_F(DevCommandTest, PacksServesAndRunsTheGameWithAFreshOrKeptDataFolder) {
    test::CommandResult r = Dev({});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "dev: packed " + GAME.string() + " into build/dev/served_game");
    const std::string serving = "dev: serving build/dev/served_game/server at http://127.0.0.1:";
    ASSERT_EQ(lines[1].rfind(serving, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "dev: data folder build/dev/served_game/data (fresh)");
    const std::string output = r.out + r.err;
    EXPECT_NE(output.find("App Startup..."), std::string::npos) << output;
    EXPECT_NE(output.find("served_game: main hello from the data folder"), std::string::npos) << output;

    // The package points at the server that was running (its address without the slash).
    const fs::path build = dir.Path() / "build/dev/served_game";
    std::string url = lines[1].substr(lines[1].find(" at ") + 4);
    url.pop_back();
    Settings settings;
    ASSERT_TRUE(SettingsFile::Parse(test::ReadFile(build / "package/Setting.xml"), settings));
    EXPECT_EQ(settings.server, url);
    EXPECT_EQ(test::ReadFile(build / "server/1.0.0/config.txt"), "ASSET#" + url + "/\n");

    // --keep keeps what the last run left in the data folder; without it the folder starts over.
    std::ofstream(build / "data/left-by-the-game.txt") << "x";
    r = Dev({"--keep"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("dev: data folder build/dev/served_game/data (kept)"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(build / "data/left-by-the-game.txt"));
    r = Dev({});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(fresh)"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(build / "data/left-by-the-game.txt"));

    // --build puts it all elsewhere; a screenshot option reaches the host.
    r = Dev({"--build", "elsewhere", "--screenshot", "shot.png@10", "--size", "90x160"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("dev: packed " + GAME.string() + " into elsewhere\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.Path() / "elsewhere/package/Setting.xml"));
    EXPECT_TRUE(fs::exists(dir.Path() / "shot.png"));
}

TEST_F(DevCommandTest, PackingProblemsAndForeignBuildFoldersExitOne) {
    const fs::path game = dir.Path() / "broken";
    fs::copy(GAME, game, fs::copy_options::recursive);
    fs::remove(game / "assetconfig.txt");
    test::CommandResult r = Dev({}, game);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("hearth-pack: assetconfig.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("dev: serving"), std::string::npos) << r.out;

    // A build folder that holds something else is left alone.
    const fs::path foreign = dir.Write("mine/notes.txt", "mine").parent_path();
    r = Dev({"--build", foreign.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not an earlier hearth-pack output"), std::string::npos) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(foreign), fs::directory_iterator()), 1);
}

} // namespace
} // namespace hearth
