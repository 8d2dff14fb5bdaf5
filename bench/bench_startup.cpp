// Start-up of whole processes, ours against the Lua game host studios compare with (LÖVE, the
// Debian package "love"), each process started the same way (posix_spawn, output to /dev/null)
// and timed from the spawn to its exit as reaped; peak memory is the kernel's maximum resident
// set of that process (wait4). The sides run in turns, eleven times each after a warm-up, and
// each reports its median.
//   startup_exec       `hearth exec` of a script that returns at once  vs LÖVE with window,
//                      graphics and audio off, quitting in love.load (bench/startup/love-exec)
//   startup_window     `hearth run` under Xvfb to the game's main, which quits, with the content
//                      current from a `hearth serve` started before timing  vs LÖVE to love.load
//                      with its window (bench/startup/love-window) under the same Xvfb
//   startup_window_floor  the same launch of ours  vs the floor: a small LuaJIT + SDL2 program
//                      of ours opening the same window and GL context and running a chunk that
//                      returns (support/StartupFloor.cpp)
// Each command runs under a small probe process (support/StartupProbe.cpp) that forks it, so
// that its peak memory is its own (Linux carries the peak across exec).
// The "_peak_memory" lines carry bytes in the time columns (their ratio is the memory ratio).
// Without love or Xvfb (scripts/run-bench installs both) the figures that need them are skipped.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchRunner.h"
#include "Packer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int RUNS = 11;

struct Outcome {
    double seconds = -1;
    double peakBytes = -1;
    int status = -1;
};

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts a process with the environment plus `extraEnv`, output to /dev/null (`resultFd`, when
// given, as its descriptor 3); 0 on failure.
pid_t Start(std::vector<std::string> argv, std::vector<std::string> extraEnv, int resultFd = -1) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (auto& x : extraEnv) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (resultFd >= 0) posix_spawn_file_actions_adddup2(&actions, resultFd, 3);
    auto args = Pointers(argv);
    auto envp = Pointers(env);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// One run of a command through the probe (support/StartupProbe.cpp), which times it from its
// fork to its exit and reads its own peak memory.
Outcome RunOnce(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
    Outcome out;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return out;
    std::vector<std::string> probe = {STARTUP_PROBE};
    probe.insert(probe.end(), argv.begin(), argv.end());
    pid_t pid = Start(probe, extraEnv, fds[1]);
    ::close(fds[1]);
    std::string text;
    char buffer[128];
    for (ssize_t n; pid && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (!pid || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
    std::istringstream in(text);
    in >> out.seconds >> out.peakBytes >> out.status;
    return out;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct Figures {
    double ours = -1, peer = -1, oursPeak = -1, peerPeak = -1;
    std::string error;
};

// Both commands in turns after one warm-up each; medians of time and peak memory.
Figures Compare(const std::vector<std::string>& ours, const std::vector<std::string>& peer,
                const std::vector<std::string>& env) {
    Figures f;
    if (RunOnce(ours, env).status != 0) f.error = "ours did not exit cleanly: " + ours[0];
    if (RunOnce(peer, env).status != 0) f.error = "the peer did not exit cleanly: " + peer[0];
    if (!f.error.empty()) return f;
    std::vector<double> a, b, am, bm;
    for (int i = 0; i < RUNS; ++i) {
        Outcome x = RunOnce(ours, env), y = RunOnce(peer, env);
        if (x.status != 0 || y.status != 0) {
            f.error = "a run failed";
            return f;
        }
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        am.push_back(x.peakBytes);
        bm.push_back(y.peakBytes);
    }
    f.ours = Median(a);
    f.peer = Median(b);
    f.oursPeak = Median(am);
    f.peerPeak = Median(bm);
    return f;
}

std::optional<std::string> Which(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::nullopt;
}

int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool Accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A child process stopped (SIGTERM, then reaped) when this goes.
class Child {
public:
    explicit Child(pid_t pid = 0) : mPid(pid) {}
    ~Child() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return mPid; }

private:
    pid_t mPid;
};

// Polls (10 ms steps, at most 10 s) until `ready`.
template <class F>
bool WaitFor(F ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

Figures MeasureExec() {
    Figures f;
    auto love = Which("love");
    if (!love) {
        f.error = "love is not installed";
        return f;
    }
    const fs::path script = fs::temp_directory_path() / ("hearth-bench-startup-" + std::to_string(getpid()) + ".lua");
    std::ofstream(script) << "-- returns at once\n";
    f = Compare({HEARTH_BINARY, "exec", script.string()}, {*love, HEARTH_BENCH_DIR "/startup/love-exec"}, {});
    fs::remove(script);
    return f;
}

struct WindowFigures {
    Figures love, floor;
};

WindowFigures MeasureWindow() {
    WindowFigures w;
    auto love = Which("love");
    auto xvfb = Which("Xvfb");
    if (!love || !xvfb) {
        w.love.error = w.floor.error = "love or Xvfb is not installed";
        return w;
    }
    const fs::path folder = fs::temp_directory_path() / ("hearth-bench-startup-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A display of our own.
    int display = 90 + static_cast<int>(getpid() % 100);
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
    const std::string name = ":" + std::to_string(display);
    Child x(Start({*xvfb, name, "-screen", "0", "1280x1400x24", "-nolisten", "tcp"}, {}));
    const std::vector<std::string> env = {"DISPLAY=" + name};
    if (!x.Pid() || !WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); })) {
        w.love.error = w.floor.error = "Xvfb did not start";
        return w;
    }
    // The game, packed for a content server on a free port, served by `hearth serve`.
    const int port = FreePort();
    hearth::pack::PackOptions options;
    options.gameDir = HEARTH_BENCH_DIR "/startup/game";
    options.outDir = folder / "out";
    options.serverUrl = "http://127.0.0.1:" + std::to_string(port) + "/server";
    std::ostringstream out, err;
    if (!hearth::pack::Pack(options, out, err)) {
        w.love.error = w.floor.error = "packing failed: " + err.str();
        return w;
    }
    Child serve(Start({HEARTH_BINARY, "serve", (folder / "out").string(), "--port", std::to_string(port)}, {}));
    if (!serve.Pid() || !WaitFor([&] { return Accepts(port); })) {
        w.love.error = w.floor.error = "hearth serve did not start";
        return w;
    }
    const std::vector<std::string> ours = {
        HEARTH_BINARY, "run", "--package", (folder / "out/package").string(), "--data", (folder / "data").string()};
    // The first launch installs the content: the timed ones find it current.
    if (RunOnce(ours, env).status != 0) {
        w.love.error = w.floor.error = "the first launch (install) failed";
        return w;
    }
    w.love = Compare(ours, {*love, HEARTH_BENCH_DIR "/startup/love-window"}, env);
    w.floor = Compare(ours, {STARTUP_FLOOR, HEARTH_BENCH_DIR "/startup/floor.lua"}, env);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return w;
}

const Figures& Exec() {
    static const Figures f = MeasureExec();
    return f;
}
const WindowFigures& Window() {
    static const WindowFigures w = MeasureWindow();
    return w;
}

void Report(benchmark::State& state, const Figures& f, double value) {
    for (auto _ : state) {
        if (!f.error.empty() || value < 0) {
            state.SkipWithError(f.error.empty() ? "no figure" : f.error.c_str());
            break;
        }
        state.SetIterationTime(value);
    }
}

// Time in seconds; memory as bytes read as nanoseconds.
void ExecTime(benchmark::State& s, bool ours) { Report(s, Exec(), ours ? Exec().ours : Exec().peer); }
void ExecPeak(benchmark::State& s, bool ours) { Report(s, Exec(), 1e-9 * (ours ? Exec().oursPeak : Exec().peerPeak)); }
void WindowTime(benchmark::State& s, bool ours, bool floor) {
    const Figures& f = floor ? Window().floor : Window().love;
    Report(s, f, ours ? f.ours : f.peer);
}
void WindowPeak(benchmark::State& s, bool ours, bool floor) {
    const Figures& f = floor ? Window().floor : Window().love;
    Report(s, f, 1e-9 * (ours ? f.oursPeak : f.peerPeak));
}

// Registers "<figure>/ours" and "<figure>/peer" from one reporting function.
template <class F>
void Pair(const std::string& figure, F report) {
    for (bool ours : {true, false})
        benchmark::RegisterBenchmark((figure + (ours ? "/ours" : "/peer")).c_str(),
                                     [report, ours](benchmark::State& s) { report(s, ours); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

const bool REGISTERED = [] {
    Pair("startup_exec", [](benchmark::State& s, bool ours) { ExecTime(s, ours); });
    Pair("startup_exec_peak_memory", [](benchmark::State& s, bool ours) { ExecPeak(s, ours); });
    Pair("startup_window", [](benchmark::State& s, bool ours) { WindowTime(s, ours, false); });
    Pair("startup_window_peak_memory", [](benchmark::State& s, bool ours) { WindowPeak(s, ours, false); });
    Pair("startup_window_floor", [](benchmark::State& s, bool ours) { WindowTime(s, ours, true); });
    Pair("startup_window_floor_peak_memory", [](benchmark::State& s, bool ours) { WindowPeak(s, ours, true); });
    return true;
}();

}  // namespace

HEARTH_BENCH_MAIN()
