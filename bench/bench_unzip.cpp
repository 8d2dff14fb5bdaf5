// First-install extraction: Zip::UnZipDirectory of a ~100 MiB deflate archive of 2,000 files
// into an empty folder, against Info-ZIP `unzip -q -o ARCHIVE -d DIR` of the same archive into
// another empty folder, in the same run.
//
// The archive is made here with libzip: files of mixed sizes (a few hundred bytes to a few MiB),
// each a mix of random blocks and word text, so deflate works but does not get it for free.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchRunner.h"
#include "zip/Zip.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using hearth::Zip;

constexpr int FILES = 2000;
constexpr std::size_t TARGET_ARCHIVE = 100u << 20;  // bytes of archive to aim at
constexpr int COPY_BUFFER = 2048;                   // the host's copy buffer

struct Corpus {
    fs::path root;
    std::string archive;
    std::uint64_t archiveBytes = 0;
    std::uint64_t contentBytes = 0;

    Corpus() {
        root = fs::temp_directory_path() / ("hearth-bench-unzip-" + std::to_string(::getpid()));
        fs::create_directories(root);
        archive = (root / "ab.zip").string();
        Build();
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Random blocks and word text in about equal measure: deflate gets about 3:2 overall.
    void Build() {
        static const char* WORDS[] = {"sprite", "atlas", "bundle", "hearth", "tile", "walk",  "frame",  "lua",
                                      "scene",  "layer", "view",   "quest",  "gold", "npc",   "dialog", "shop",
                                      "level",  "map",   "path",   "cell",   "anim", "sound", "music",  "font"};
        std::mt19937_64 rng(20240601);
        // Log-uniform sizes, then scaled so the content is about 1.5 times the target archive.
        std::vector<double> weights(FILES);
        double total = 0;
        std::uniform_real_distribution<double> exponent(0.0, 1.0);
        for (double& w : weights) total += (w = std::pow(2.0, 9.0 + 13.0 * exponent(rng)));
        const double scale = 1.5 * static_cast<double>(TARGET_ARCHIVE) / total;

        std::vector<std::string> contents(FILES);
        int code = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!za) throw std::runtime_error("cannot create the bench archive");
        for (int i = 0; i < FILES; ++i) {
            std::string& s = contents[i];
            const std::size_t size = std::max<std::size_t>(64, static_cast<std::size_t>(weights[i] * scale));
            s.reserve(size + 64);
            while (s.size() < size) {
                if (rng() % 2) {
                    for (int k = 0; k < 512; ++k) {
                        std::uint64_t r = rng();
                        s.append(reinterpret_cast<const char*>(&r), 8);
                    }
                } else {
                    for (int k = 0; k < 600; ++k) {
                        s += WORDS[rng() % (sizeof WORDS / sizeof *WORDS)];
                        s += (rng() % 11 == 0) ? '\n' : ' ';
                    }
                }
            }
            s.resize(size);
            contentBytes += size;
            const std::string name = "ab/pack" + std::to_string(i % 40) + "/sub" + std::to_string(i % 7) + "/file" +
                                     std::to_string(i) + ".ab";
            zip_source_t* src = zip_source_buffer(za, s.data(), s.size(), 0);
            if (!src || zip_file_add(za, name.c_str(), src, 0) < 0) throw std::runtime_error(zip_strerror(za));
        }
        if (zip_close(za) != 0) throw std::runtime_error(zip_strerror(za));
        archiveBytes = fs::file_size(archive);
        std::fprintf(stderr, "bench archive: %d files, %.1f MiB content, %.1f MiB archive\n", FILES,
                     static_cast<double>(contentBytes) / (1 << 20), static_cast<double>(archiveBytes) / (1 << 20));
    }

    // A fresh, empty destination; the previous one's pages are written out first so that neither
    // side pays for the other's write-back.
    std::string FreshFolder(const std::string& name) const {
        fs::path dir = root / name;
        std::error_code ec;
        fs::remove_all(dir, ec);
        ::sync();
        fs::create_directories(dir);
        return dir.string() + "/";
    }
};

Corpus& Shared() {
    static Corpus corpus;
    return corpus;
}

void Ours(benchmark::State& state) {
    Corpus& c = Shared();
    std::atomic<float> progress{0};
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dest = c.FreshFolder("ours");
        state.ResumeTiming();
        Zip::UnZipDirectory(
            c.archive, dest, [&](float f) { progress.store(f, std::memory_order_relaxed); }, COPY_BUFFER);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(c.contentBytes) * state.iterations());
}

void Peer(benchmark::State& state) {
    Corpus& c = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dest = c.FreshFolder("peer");
        state.ResumeTiming();
        const char* argv[] = {"unzip", "-q", "-o", c.archive.c_str(), "-d", dest.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "unzip", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            state.SkipWithError("cannot run unzip");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unzip failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(c.contentBytes) * state.iterations());
}

const bool REGISTERED = [] {
    benchmark::RegisterBenchmark("unzip_100MiB_2000/ours", Ours)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("unzip_100MiB_2000/peer", Peer)
        ->Iterations(5)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

HEARTH_BENCH_MAIN()
