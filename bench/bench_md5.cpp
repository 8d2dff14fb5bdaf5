// MD5 of a 256 MiB file: Util::MD5File against the md5sum command on the same file, same run.
// The file is made once in a temporary folder (removed at exit) and read once before timing, so
// both sides read it from the page cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchRunner.h"
#include "app/Util.h"

namespace {

constexpr std::size_t FILE_BYTES = std::size_t{256} << 20;

class BenchFile {
public:
    BenchFile() {
        mFolder = std::filesystem::temp_directory_path() / ("hearth-bench-md5-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        mPath = (mFolder / "256MiB.bin").string();
        std::vector<char> block(std::size_t{1} << 20);
        std::mt19937_64 rng(20240601);
        std::ofstream out(mPath, std::ios::binary);
        for (std::size_t written = 0; written < FILE_BYTES; written += block.size()) {
            for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
                std::uint64_t v = rng();
                std::memcpy(&block[i], &v, 8);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();
        mDigest = hearth::Util::MD5File(mPath);  // warms the page cache
    }
    ~BenchFile() {
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    const std::string& Path() const { return mPath; }
    const std::string& Digest() const { return mDigest; }

private:
    std::filesystem::path mFolder;
    std::string mPath;
    std::string mDigest;
};

BenchFile& File() {
    static BenchFile file;
    return file;
}

// The first word of `md5sum FILE`'s output; empty when the command fails.
std::string RunMd5sum(const std::string& path) {
    std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[512] = {};
    std::string out = std::fgets(line, sizeof line, pipe) ? line : "";
    if (pclose(pipe) != 0) return {};
    return out.substr(0, out.find(' '));
}

void Ours(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        std::string digest = hearth::Util::MD5File(file.Path());
        if (digest != file.Digest()) state.SkipWithError("digest changed between runs");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FILE_BYTES));
}

void Peer(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        std::string digest = RunMd5sum(file.Path());
        if (digest != file.Digest()) state.SkipWithError("md5sum failed or disagrees with MD5File");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FILE_BYTES));
}

// The peer is a subprocess: wall-clock time on both sides.
BENCHMARK(Ours)->Name("md5_file_256MiB/ours")->UseRealTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("md5_file_256MiB/peer")->UseRealTime()->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace

HEARTH_BENCH_MAIN()
