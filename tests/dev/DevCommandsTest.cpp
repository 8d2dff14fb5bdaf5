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

// Every command answers --help with its own text on standard output and exit 0, and writes
// nothing else (lua-api does not take "--help" for its output file).
TEST(CommandLineTest, EveryCommandHasItsOwnHelp) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        const char* usage;  // how the text starts
    };
    const Case cases[] = {
        {{"--help"}, "usage: hearth run --package DIR --data DIR [options]   run the host"},
        {{"help"}, "usage: hearth run --package DIR --data DIR [options]   run the host"},
        {{"run", "--help"}, "usage: hearth run --package DIR --data DIR [options]\n"},
        {{"run", "--frames", "3", "-h"}, "usage: hearth run "},
        {{"help", "run"}, "usage: hearth run "},
        {{"dev", "--help"}, "usage: hearth dev GAMEDIR"},
        {{"dev", "no-such-game", "--help"}, "usage: hearth dev GAMEDIR"},
        {{"exec", "--help"}, "usage: hearth exec SCRIPT.lua"},
        {{"serve", "--help"}, "usage: hearth serve DIR"},
        {{"echo", "--help"}, "usage: hearth echo"},
        {{"lua-api", "--help"}, "usage: hearth lua-api [FILE]"},
        {{"help", "lua-api"}, "usage: hearth lua-api [FILE]"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {HEARTH_EXE};
        command.insert(command.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        test::CommandResult r = test::RunCommand(command, dir.Path(), dir.Path(), 30);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    std::error_code ec;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
        << "only the command's own output files";

    // hearth-pack the same way.
    test::CommandResult r = test::RunCommand({HEARTH_PACK_EXE, "--help"}, dir.Path(), dir.Path(), 30);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("usage: hearth-pack GAMEDIR --out DIR", 0), 0u) << r.out;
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

// A bad command line is exit code 2 and one line on stderr, naming the nearest option when an
// unknown one is a slip; a --package folder that is not there is one of them.
TEST(CommandLineTest, BadArgumentsExitTwoWithOneLine) {
    test::TempDir dir;
    const std::string root = dir.Write("root/a.txt", "a").parent_path().string();
    const std::string badFaults = dir.Write("bad.json", R"([{"path": "/a"}])").string();
    const std::string missing = (dir.Path() / "missing").string();
    const std::string badEcho = dir.Write("bad-echo.json", R"({"split": 1})").string();
    const std::string script = dir.Write("t.lua", "").string();
    struct Case {
        std::vector<std::string> args;
        std::string says;  // a part of the line
    };
    const std::vector<Case> cases = {
        {{"serve"}, "serve needs a folder"},
        {{"serve", missing}, "no such folder"},
        {{"serve", root, "--port", "http"}, "--port needs a port number"},
        {{"serve", root, "--port", "70000"}, "--port needs a port number"},
        {{"echo", "--port", "x"}, "--port needs a port number"},
        {{"echo", "--faults", badEcho}, "echo:"},
        {{"echo", "--faults", missing}, "echo:"},
        {{"echo", "--verbose"}, "unknown option"},
        {{"echo", "9000"}, "echo takes no operand"},
        {{"serve", root, "--port"}, "--port needs"},
        {{"serve", root, "--faults", badFaults}, ""},
        {{"serve", root, "--faults", missing}, ""},
        {{"serve", root, "--verbose"}, "unknown option \"--verbose\""},
        {{"serve", root, "--prot", "0"}, "(did you mean --port?)"},
        {{"serve", root, root}, "serve serves one folder"},
        {{"dev"}, "dev needs a game folder"},
        {{"dev", missing}, "no such game folder"},
        {{"dev", GAME.string(), "--package", root}, "dev makes its own package folder"},
        {{"dev", GAME.string(), "--data", root}, "dev makes its own data folder"},
        {{"dev", GAME.string(), "--frames", "0"}, "--frames needs a positive whole number"},
        {{"dev", GAME.string(), GAME.string()}, "dev runs one game folder"},
        {{"dev", GAME.string(), "--build"}, "--build needs"},
        {{"dev", GAME.string(), "--wacth"}, "(did you mean --watch?)"},
        {{"dev", GAME.string(), "-headless"}, "(did you mean --headless?)"},
        {{"run", "--package", missing, "--data", root}, "--package: no such folder: " + missing},
        {{"run", "--package", "file://" + missing, "--data", root}, "--package: no such folder: file://"},
        {{"run", "--package", root}, "run needs --data DIR"},
        {{"run", "--data", root}, "run needs --package DIR"},
        {{"run", "--package", root, "--data", root, "--frame", "3"},
         "unknown option \"--frame\" (did you mean --frames?)"},
        {{"run", "--package", root, "--data", root, "--fixed-dt=0.1"}, "(did you mean --fixed-dt?)"},
        {{"run", "--package", root, "--data", root, "--xyzzy"}, "unknown option \"--xyzzy\""},
        {{"run", "--package", root, "--data", root, "--keep"}, "unknown option \"--keep\""},
        {{"run", "--package", root, "--data", root, "--size", "wide"}, "--size needs WxH"},
        {{"run", "--package", root, "--data", root, "game"}, "run takes no folder or file of its own"},
        {{"run", "--package", root, "--data", root, "--timeout", "-1"}, "--timeout needs seconds above 0"},
        {{"dev", GAME.string(), "--timeout", "x"}, "--timeout needs seconds above 0"},
        {{"exec", script, "--timeout", "-1"}, "--timeout needs seconds above 0 (up to 1000000), not \"-1\""},
        {{"exec", script, "--timeout", "x"}, "--timeout needs seconds above 0 (up to 1000000), not \"x\""},
        {{"exec", script, "--timeout", "0"}, "--timeout needs seconds above 0"},
        {{"exec", script, "--timeout"}, "--timeout needs seconds"},
        {{"exec"}, "exec needs a Lua script"},
        {{"exec", script, "--package", missing}, "--package: no such folder: " + missing},
        {{"exec", script, "--pakage", root}, "(did you mean --package?)"},
        {{"exec", script, script}, "exec runs one script"},
        {{"lua-api", "--out", "x.md"}, "unknown option \"--out\""},
        {{"lua-api", "a.md", "b.md"}, "lua-api writes one file"},
        {{"rnu"}, "unknown command \"rnu\" (did you mean run?)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> command = {HEARTH_EXE};
        command.insert(command.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        test::CommandResult r = test::RunCommand(command, dir.Path(), dir.Path(), 30);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("hearth: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "build")) << "a refused dev command writes nothing";
    EXPECT_FALSE(fs::exists(GAME.parent_path() / "build")) << "nor beside the game";

    test::CommandResult r =
        test::RunCommand({HEARTH_PACK_EXE, GAME.string(), "--otu", root}, dir.Path(), dir.Path(), 30);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("unknown option --otu (did you mean --out?)"), std::string::npos) << r.err;
}

class DevCommandTest : public ::testing::Test {
public:
    // The fixture game copied into the test's folder: dev's build folder goes beside the game.
    void SetUp() override {
        game = dir.Path() / "games" / "served_game";
        fs::create_directories(game.parent_path());
        fs::copy(GAME, game, fs::copy_options::recursive);
        fs::create_directories(dir.Path() / "elsewhere");
    }
    test::CommandResult Dev(const std::vector<std::string>& extra) { return Dev(extra, game); }
    test::CommandResult Dev(const std::vector<std::string>& extra, const fs::path& game) {
        std::vector<std::string> command = {HEARTH_EXE, "dev", game.string(), "--headless",
                                            "--frames", "200", "--fixed-dt",  "0.02"};
        command.insert(command.end(), extra.begin(), extra.end());
        return test::RunCommand(command, dir.Path() / "elsewhere", dir.Path());
    }
    test::TempDir dir;
    fs::path game;
};

TEST_F(DevCommandTest, PacksServesAndRunsTheGameWithAFreshOrKeptDataFolder) {
    // Started in another folder: the build folder is still build/dev/<game> beside the game.
    test::CommandResult r = Dev({});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const fs::path build = dir.Path() / "games/build/dev/served_game";
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "dev: packed " + game.string() + " into " + build.string());
    const std::string serving = "dev: serving " + build.string() + "/server at http://127.0.0.1:";
    ASSERT_EQ(lines[1].rfind(serving, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "dev: data folder " + build.string() + "/data (fresh)");
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere/build"));
    const std::string output = r.out + r.err;
    EXPECT_NE(output.find("App Startup..."), std::string::npos) << output;
    EXPECT_NE(output.find("served_game: main hello from the data folder"), std::string::npos) << output;

    // The package points at the server that was running (its address without the slash).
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
    EXPECT_NE(r.out.find("dev: data folder " + build.string() + "/data (kept)"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(build / "data/left-by-the-game.txt"));
    r = Dev({});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("(fresh)"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(build / "data/left-by-the-game.txt"));

    // --build puts it all elsewhere (relative to the current folder); a screenshot option
    // reaches the host.
    r = Dev({"--build", "out", "--screenshot", "shot.png@10", "--size", "90x160"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("dev: packed " + game.string() + " into out\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir.Path() / "elsewhere/out/package/Setting.xml"));
    EXPECT_TRUE(fs::exists(dir.Path() / "elsewhere/shot.png"));
}

// A game whose settings ask for the echo game server: dev starts it on loopback while the host
// runs (here on a free port, as --echo-port 0 asks), prints where, and the package's settings
// name that port. The port answers a frame with the same frame.
TEST_F(DevCommandTest, StartsTheEchoServerThatTheSettingsAskFor) {
    dir.Write("games/served_game/settings.xml", R"(<settings>
  <setting version="1.0.0" server="http://127.0.0.1:8000" appid="com.hearth.served" channel="dev" build="1"/>
  <echo port="9000"/>
</settings>
)");
    // Paced (no fixed time step): the host runs long enough for the test to talk to the echo.
    test::ChildProcess dev({HEARTH_EXE, "dev", game.string(), "--headless", "--frames", "3600", "--echo-port", "0"},
                           (dir.Path() / "dev.err").string());
    ASSERT_TRUE(dev.Started());
    const std::string prefix = "dev: echoing frames at 127.0.0.1:";
    std::string line;
    for (int i = 0; i < 4 && line.rfind(prefix, 0) != 0; ++i) line = dev.ReadLine(60);
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << test::ReadFile(dir.Path() / "dev.err");
    const int port = std::stoi(line.substr(prefix.size()));
    EXPECT_NE(port, 9000) << "--echo-port 0 takes a free port";

    const std::string body(300, 'x');
    EXPECT_EQ(EchoOnce(port, body, 302), std::string("\x01\x2C", 2) + body);
    const std::string settings = test::ReadFile(dir.Path() / "games/build/dev/served_game/package/Setting.xml");
    EXPECT_NE(settings.find("<echo port=\"" + std::to_string(port) + "\""), std::string::npos) << settings;
    dev.Stop(SIGKILL);  // the host runs on; nothing of it is left to check

    // Settings whose echo port is no port stop the dev loop before anything runs.
    dir.Write("games/served_game/settings.xml", R"(<settings>
  <setting version="1.0.0" server="http://127.0.0.1:8000" appid="com.hearth.served" channel="dev" build="1"/>
  <echo port="90000"/>
</settings>
)");
    test::CommandResult r = Dev({});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(
        r.err.find("settings.xml: line 3: the \"echo\" element's \"port\" must be a whole number from 0 to 65535, "
                   "not \"90000\""),
        std::string::npos)
        << r.err;
}

TEST_F(DevCommandTest, PackingProblemsAndForeignBuildFoldersExitOne) {
    const fs::path broken = dir.Path() / "broken";
    fs::copy(GAME, broken, fs::copy_options::recursive);
    fs::remove(broken / "assetconfig.txt");
    test::CommandResult r = Dev({}, broken);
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

// --watch: the game itself edits a data file and a Lua module of its folder in a frame; between
// the next frames dev notices, packs again, and the running host restarts the game through its
// update path: the changed files are downloaded from the dev server and main runs again with them.
TEST_F(DevCommandTest, WatchPacksAnEditAndTheHostRestartsWithIt) {
    const std::string greeting = (game / "data/greeting.txt").string();
    const std::string module = (game / "lua/version.lua").string();
    dir.Write("games/served_game/lua/version.lua", "return 'v1'\n");
    dir.Write("games/served_game/lua/main.lua", R"(
local version = require "version"
function main()
  Util.Log("served_game: main " .. Util.GetFileText(AppConst.CachePath .. "greeting.txt") .. " " .. version)
  local started = Engine.Time.frameCount
  function Update()
    if Engine.Time.frameCount ~= started + 20 or version == "v2" then return end
    local f = assert(io.open(")" + greeting + R"(", "w")); f:write("edited"); f:close()
    f = assert(io.open(")" + module + R"(", "w")); f:write("return 'v2'\n"); f:close()
  end
end
)");
    test::CommandResult r = Dev({"--watch", "--frames", "400"});
    const std::string output = r.out + r.err;
    ASSERT_EQ(r.code, 0) << output;
    const std::size_t watching = output.find("dev: watching ");
    const std::size_t first = output.find("served_game: main hello from the data folder v1");
    const std::size_t changed = output.find("[info] dev: changed ");
    const std::size_t restart = output.find("[info] dev: packed again; restarting the game");
    const std::size_t downloaded = output.find("Update file: ", restart);
    const std::size_t second = output.find("served_game: main edited v2");
    ASSERT_NE(watching, std::string::npos) << output;
    ASSERT_NE(first, std::string::npos) << output;
    ASSERT_NE(changed, std::string::npos) << output;
    ASSERT_NE(restart, std::string::npos) << output;
    ASSERT_NE(downloaded, std::string::npos) << output;
    ASSERT_NE(second, std::string::npos) << output;
    EXPECT_LT(first, changed);
    EXPECT_LT(changed, restart);
    EXPECT_LT(restart, downloaded);
    EXPECT_LT(downloaded, second);
    // The package stays as installed: the changed Lua bundle and data file come as an update and
    // the bundle is then read from the cache folder.
    EXPECT_NE(output.find("Update file: ", restart), std::string::npos);
    EXPECT_NE(output.find("/android/lua64.ab?r=", restart), std::string::npos) << output;
    EXPECT_NE(output.find("/data/greeting.txt?r=", restart), std::string::npos) << output;
    EXPECT_NE(output.find("/data/cache/1.0.0/lua64.ab", restart), std::string::npos) << output;
    // Both edits are seen in one poll, the game restarts once, and the host stays up.
    EXPECT_NE(output.find("dev: changed data/greeting.txt and 1 more; packing again"), std::string::npos) << output;
    EXPECT_EQ(output.find("[info] dev: changed ", changed + 1), std::string::npos) << output;
    EXPECT_NE(output.find("stopped after 400 frames"), std::string::npos) << output;
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
}

}  // namespace
}  // namespace hearth
