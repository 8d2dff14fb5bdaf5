// The packed server tree served by a stock web server, as in production: nginx on 127.0.0.1 with
// a configuration of its own, and the host installing from it and updating a data file that
// changed on the server since the package was made.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "ProcessSupport.h"
#include "TestSupport.h"
#include "engine/HttpClient.h"

// HEARTH_PACK_EXE: the packer executable, given by tools/pack/CMakeLists.txt.
namespace hearth {
namespace {

namespace fs = std::filesystem;

constexpr const char* NGINX = "/usr/sbin/nginx";
constexpr const char* HEARTH_EXE = HEARTH_BINARY_DIR "/src/main/hearth";

// A free loopback port: bound to port 0, then let go for nginx to take (a tiny window in which
// another program could take it first).
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Watches a folder for a file being written. nginx writes its pid file after it has opened its
// listening sockets, so from then on connections queue until it answers them.
class FileWatch {
public:
    explicit FileWatch(const fs::path& folder) : mFolder(folder) {
        mFd = ::inotify_init1(IN_NONBLOCK);
        ::inotify_add_watch(mFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FileWatch() { ::close(mFd); }
    bool WaitFor(const std::string& name, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!fs::exists(mFolder / name)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{mFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
            alignas(inotify_event) char events[4096];
            while (::read(mFd, events, sizeof events) > 0) {}
        }
        return true;
    }

private:
    fs::path mFolder;
    int mFd = -1;
};

std::string NginxConf(const fs::path& tmp, int port, const fs::path& root) {
    const std::string t = tmp.string();
    return "pid " + t +
           "/nginx.pid;\n"
           "error_log " +
           t +
           "/error.log info;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "  access_log " +
           t +
           "/access.log;\n"
           "  client_body_temp_path " +
           t +
           "/client_body;\n"
           "  proxy_temp_path " +
           t +
           "/proxy;\n"
           "  fastcgi_temp_path " +
           t +
           "/fastcgi;\n"
           "  uwsgi_temp_path " +
           t +
           "/uwsgi;\n"
           "  scgi_temp_path " +
           t +
           "/scgi;\n"
           "  default_type application/octet-stream;\n"
           "  server {\n"
           "    listen 127.0.0.1:" +
           std::to_string(port) +
           ";\n"
           "    root " +
           root.string() +
           ";\n"
           "  }\n"
           "}\n";
}

TEST(NginxTest, TheHostInstallsAndUpdatesFromAPackedTreeServedByNginx) {
    if (!fs::exists(NGINX)) GTEST_SKIP() << NGINX << " missing: run scripts/install-deps";
    ASSERT_TRUE(fs::exists(HEARTH_PACK_EXE)) << "build the hearth-pack target first";
    test::TempDir dir;
    const int port = FreeLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port);

    // The package is made from the game as it was; the server has a newer data file since.
    const fs::path game = dir.Path() / "game";
    fs::copy(fs::path(HEARTH_FIXTURES) / "served_game", game, fs::copy_options::recursive);
    auto pack = [&](const fs::path& out) {
        test::CommandResult r = test::RunCommand(
            {HEARTH_PACK_EXE, game.string(), "--out", out.string(), "--server", url}, dir.Path(), dir.Path());
        EXPECT_EQ(r.code, 0) << r.err;
    };
    pack(dir.Path() / "shipped");
    std::ofstream(game / "data" / "greeting.txt", std::ios::trunc) << "updated through nginx";
    pack(dir.Path() / "current");
    ASSERT_FALSE(HasFailure());

    const fs::path tmp = dir.Path() / "nginx";
    fs::create_directories(tmp);
    std::ofstream(tmp / "nginx.conf") << NginxConf(tmp, port, dir.Path() / "current" / "server");
    FileWatch watch(tmp);
    test::ChildProcess nginx({NGINX, "-p", tmp.string(), "-e", (tmp / "error.log").string(), "-c",
                              (tmp / "nginx.conf").string(), "-g", "daemon off; master_process off;"},
                             (tmp / "stderr.txt").string());
    ASSERT_TRUE(nginx.Started());
    ASSERT_TRUE(watch.WaitFor("nginx.pid", 10)) << test::ReadFile(tmp / "error.log");

    // It answers (bounded: about 10 s).
    engine::HttpClient client;
    auto config = client.Get(url + "/1.0.0/config.txt");
    for (int i = 0; i < 200 && !config->IsDone(); ++i) {
        client.Poll();
        if (!config->IsDone()) client.WaitForActivity(0.05);
    }
    ASSERT_TRUE(config->IsSucceeded()) << config->Error() << "\n" << test::ReadFile(tmp / "error.log");
    EXPECT_EQ(config->Body(), "ASSET#" + url + "/\n");

    const fs::path data = dir.Path() / "data";
    test::CommandResult run =
        test::RunCommand({HEARTH_EXE, "run", "--headless", "--fixed-dt", "0.02", "--frames", "900", "--package",
                          (dir.Path() / "shipped" / "package").string(), "--data", data.string()},
                         dir.Path(), dir.Path());
    EXPECT_EQ(nginx.Stop(SIGTERM), 0) << test::ReadFile(tmp / "error.log");
    const std::string output = run.out + run.err;
    EXPECT_EQ(run.code, 0) << output;
    EXPECT_NE(output.find("App Startup..."), std::string::npos) << output;
    EXPECT_NE(output.find("served_game: main updated through nginx"), std::string::npos) << output;

    const std::string access = test::ReadFile(tmp / "access.log");
    for (const char* path : {"GET /1.0.0/config.txt?r=", "GET /android/version.txt?r=", "GET /data/xversion.txt?r=",
                             "GET /data/greeting.txt?r="})
        EXPECT_NE(access.find(path), std::string::npos) << path << " not asked for:\n" << access;
}

}  // namespace
}  // namespace hearth
