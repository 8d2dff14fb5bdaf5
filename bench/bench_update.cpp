// The download phase of an update: the host's whole update path (settings, configuration,
// manifests, then each changed file fetched into the cache folder, checked by size and MD5 and
// moved into place) against an in-process libcurl peer doing the same transfers, MD5 checks and
// renames (LibcurlOnce below), from the same loopback content server, in the same run. Both
// sides are timed inside this process: no process start-up on either side.
//
// The two sides run in turns, eleven times each after a warm-up, and each reports its median.
// Ours is timed from the "Total Download Bytes" line (the lists are known) to "Check version
// finish..." (every file is installed and both manifests are written): the download phase, not
// the boot. Frames are unpaced: between two frames the loop waits for network activity, as a
// headless run does. Every iteration starts from an empty data folder. The "_cores_busy" lines
// run the small-file case again with one spinning thread per core during the measurement.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BenchRunner.h"
#include "Packer.h"
#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "boot/HostComponents.h"
#include "dev/ContentServer.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PackagedData.h"
#include "engine/Preferences.h"
#include "engine/SceneList.h"
#include "engine/mvc/Facade.h"
#include "app/Util.h"

namespace {

namespace fs = std::filesystem;
using namespace hearth;
constexpr double FRAME_DT = 1.0 / 60;
constexpr double LIMIT_SECONDS = 120;  // a run that takes longer is reported as an error

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A packed game whose server lists `count` data files of `bytes` each that the package lacks.
class Setup {
public:
    Setup(int count, std::size_t bytes) : mBytes(bytes) {
        mFolder = fs::temp_directory_path() /
                  ("hearth-bench-update-" + std::to_string(getpid()) + "-" + std::to_string(count));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "out");
        std::string error;
        if (!mServer.Start((mFolder / "out").string(), 0, error)) throw std::runtime_error(error);
        pack::PackOptions options;
        options.gameDir = std::string(HEARTH_FIXTURES) + "/update_game";
        options.outDir = mFolder / "out";
        options.serverUrl = ServerUrl();
        std::ostringstream out, err;
        if (!pack::Pack(options, out, err)) throw std::runtime_error(err.str());
        const fs::path data = mFolder / "out/server/data";
        std::ofstream manifest(data / "xversion.txt", std::ios::app | std::ios::binary);
        std::mt19937_64 rng(static_cast<std::uint64_t>(count));
        for (int i = 0; i < count; ++i) {
            std::string body(bytes, '\0');
            for (std::size_t b = 0; b + 8 <= body.size(); b += 8) {
                std::uint64_t v = rng();
                std::memcpy(&body[b], &v, 8);
            }
            const std::string name = "pack/file" + std::to_string(i) + ".bin";
            WriteFile(data / name, body);
            std::string digest = Util::MD5(body);
            manifest << name << "|" << digest << "|" << body.size() << "\n";
            mNames.push_back(name);
            mDigests.push_back(digest);
        }
    }
    ~Setup() {
        mServer.Stop();
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }
    std::string ServerUrl() const { return mServer.BaseUrl() + "/server"; }
    fs::path Folder() const { return mFolder; }
    const std::vector<std::string>& Names() const { return mNames; }
    const std::vector<std::string>& Digests() const { return mDigests; }
    std::size_t Bytes() const { return mBytes; }

private:
    fs::path mFolder;
    std::size_t mBytes;
    dev::ContentServer mServer;
    std::vector<std::string> mNames;
    std::vector<std::string> mDigests;
};

Setup& Shared(int count, std::size_t bytes) {
    static std::vector<std::unique_ptr<Setup>> setups;
    for (auto& s : setups)
        if (s->Names().size() == static_cast<std::size_t>(count) && s->Bytes() == bytes) return *s;
    setups.push_back(std::make_unique<Setup>(count, bytes));
    return *setups.back();
}

// One launch of the host on a fresh data folder; the seconds of its download phase, or < 0.
double UpdateOnce(const Setup& setup) {
    const fs::path data = setup.Folder() / "data";
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data);
    engine::mvc::Facade::ResetInstance();
    engine::AppFacts& facts = engine::AppFacts::Shared();
    facts.Reset();
    facts.SetWritableDataPath(data.string());
    facts.SetPackagedDataPath((setup.Folder() / "out/package").string());
    AppConst::IsLogger = true;
    engine::Preferences::Shared().Open(data.string());
    engine::PackagedData::Shared().Initialize(facts.PackagedDataPath());
    engine::RegisterEngineComponents();
    RegisterHostComponents();

    using Clock = std::chrono::steady_clock;
    Clock::time_point start{}, end{};
    bool failed = false;
    int listener = engine::Log::AddListener([&](engine::LogLevel level, std::string_view text) {
        if (text.starts_with("Total Download Bytes: ")) start = Clock::now();
        if (text.starts_with("Check version finish...")) end = Clock::now();
        if (level == engine::LogLevel::Error) failed = true;
    });
    double seconds = -1;
    {
        engine::Engine host;
        engine::SceneList::Install(host, {"FirstScene"});
        if (host.LoadScene(0)) {
            const auto deadline = Clock::now() + std::chrono::duration<double>(LIMIT_SECONDS);
            while (end == Clock::time_point{} && !failed && Clock::now() < deadline) {
                host.Step(FRAME_DT);
                host.WaitBetweenFrames(FRAME_DT);
            }
        }
        if (end != Clock::time_point{} && start != Clock::time_point{} && !failed)
            seconds = std::chrono::duration<double>(end - start).count();
        host.Clear();
    }
    engine::Log::RemoveListener(listener);
    engine::mvc::Facade::ResetInstance();
    return seconds;
}

// The peer, in the same process as ours and doing the same work per file: libcurl's easy
// interface with one handle (so the connection is kept alive between files), each body written
// to a temporary file while MD5 runs over it, then checked against the manifest's size and
// digest and renamed into place. Timed over the transfers alone, as ours is. Seconds, or < 0.
struct PeerFile {
    std::FILE* out = nullptr;
    EVP_MD_CTX* md5 = nullptr;
    std::size_t size = 0;
};

std::size_t PeerWrite(char* data, std::size_t one, std::size_t count, void* user) {
    auto* file = static_cast<PeerFile*>(user);
    std::size_t n = one * count;
    if (std::fwrite(data, 1, n, file->out) != n) return 0;
    EVP_DigestUpdate(file->md5, data, n);
    file->size += n;
    return n;
}

double LibcurlOnce(const Setup& setup) {
    const fs::path out = setup.Folder() / "peer";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    EVP_MD_CTX* md5 = EVP_MD_CTX_new();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &PeerWrite);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(LIMIT_SECONDS));
    bool ok = true;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; ok && i < setup.Names().size(); ++i) {
        std::string flat = setup.Names()[i];
        for (char& c : flat)
            if (c == '/') c = '_';
        const fs::path target = out / flat;
        const fs::path temporary = out / (flat + ".tmp");
        std::string url = setup.ServerUrl() + "/data/" + setup.Names()[i] + "?r=" + std::to_string(Util::GetTime());
        PeerFile file{std::fopen(temporary.c_str(), "wb"), md5, 0};
        if (!file.out) return -1;
        EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &file);
        ok = curl_easy_perform(curl) == CURLE_OK;
        ok = std::fclose(file.out) == 0 && ok;
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(md5, digest, &length);
        static const char* HEX = "0123456789abcdef";
        std::string hex;
        for (unsigned int b = 0; b < length; ++b) {
            hex += HEX[digest[b] >> 4];
            hex += HEX[digest[b] & 15];
        }
        ok = ok && file.size == setup.Bytes() && hex == setup.Digests()[i];
        if (ok) fs::rename(temporary, target, ec);
        ok = ok && !ec;
    }
    auto end = std::chrono::steady_clock::now();
    EVP_MD_CTX_free(md5);
    curl_easy_cleanup(curl);
    if (!ok) return -1;
    return std::chrono::duration<double>(end - start).count();
}

// Both sides, measured in turns (ours, peer, ours, peer, ...) after one warm-up run each, so
// that a machine whose speed drifts during the run slows both alike; each side reports the
// median of its runs.
constexpr int RUNS = 11;
struct Samples {
    double ours = -1, peer = -1;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// One spinning thread per core for as long as it lives: both sides measured on a machine with
// every core busy, so a side that waits on the scheduler (a thread per file, a frame per file)
// shows it.
class BusyCores {
public:
    BusyCores() {
        unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            mThreads.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!mStop.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~BusyCores() {
        mStop = true;
        for (auto& t : mThreads) t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

const Samples& Measure(int count, std::size_t bytes, bool busy = false) {
    static std::map<std::tuple<int, std::size_t, bool>, Samples> measured;
    auto key = std::make_tuple(count, bytes, busy);
    if (auto it = measured.find(key); it != measured.end()) return it->second;
    Setup& setup = Shared(count, bytes);
    std::optional<BusyCores> load;
    if (busy) load.emplace();
    engine::Log::SetConsole(false);
    std::vector<double> ours, peer;
    bool ok = UpdateOnce(setup) >= 0 && LibcurlOnce(setup) >= 0;
    for (int i = 0; ok && i < RUNS; ++i) {
        double a = UpdateOnce(setup), b = LibcurlOnce(setup);
        ok = a >= 0 && b >= 0;
        ours.push_back(a);
        peer.push_back(b);
    }
    engine::Log::SetConsole(true);
    Samples samples;
    if (ok) samples = {Median(ours), Median(peer)};
    return measured[key] = samples;
}

void Report(benchmark::State& state, double seconds, int count, std::size_t bytes, const char* what) {
    for (auto _ : state) {
        if (seconds < 0) {
            state.SkipWithError(what);
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count * static_cast<std::int64_t>(bytes));
}

void Ours(benchmark::State& state, int count, std::size_t bytes, bool busy = false) {
    Report(state, Measure(count, bytes, busy).ours, count, bytes, "the update did not finish cleanly");
}

void Peer(benchmark::State& state, int count, std::size_t bytes, bool busy = false) {
    Report(state, Measure(count, bytes, busy).peer, count, bytes, "the libcurl peer failed");
}

BENCHMARK_CAPTURE(Ours, big, 20, std::size_t{5} << 20)
    ->Name("update_20_files_5MiB/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, big, 20, std::size_t{5} << 20)
    ->Name("update_20_files_5MiB/peer")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, small, 500, std::size_t{64} << 10)
    ->Name("update_500_files_64KiB/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, small, 500, std::size_t{64} << 10)
    ->Name("update_500_files_64KiB/peer")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The same with one busy thread per core during the measurement.
BENCHMARK_CAPTURE(Ours, small_busy, 500, std::size_t{64} << 10, true)
    ->Name("update_500_files_64KiB_cores_busy/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peer, small_busy, 500, std::size_t{64} << 10, true)
    ->Name("update_500_files_64KiB_cores_busy/peer")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

HEARTH_BENCH_MAIN()
