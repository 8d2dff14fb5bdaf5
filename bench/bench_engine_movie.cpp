// Movie decoding: a 720p H.264 clip (3 s at 30 frames a second, made by the ffmpeg command when
// the benchmark starts) decoded to RGBA frames.
//   movie_decode_720p_threads_N  our VideoDecoder with N codec threads decoding every frame to
//       RGBA, against `ffmpeg -threads N -i clip -pix_fmt rgba -f null -` run as a process (wall
//       time of both; the peer's includes its start-up).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "BenchRunner.h"
#include "engine/VideoDecoder.h"

using namespace hearth::engine;

namespace {

const std::string& ClipPath() {
    static const std::string path = [] {
        auto dir = std::filesystem::temp_directory_path() / "hearth_bench_movie";
        std::filesystem::create_directories(dir);
        std::string clip = (dir / "clip720.mp4").string();
        if (!std::filesystem::exists(clip)) {
            const std::string command =
                "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=3 -c:v libx264 -preset fast "
                "-pix_fmt yuv420p '" +
                clip + "'";
            if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the clip: " + command);
        }
        return clip;
    }();
    return path;
}

std::shared_ptr<const std::string> ClipBytes() {
    std::ifstream in(ClipPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return std::make_shared<const std::string>(s.str());
}

template <int THREADS>
void Ours(benchmark::State& state) {
    auto bytes = ClipBytes();
    int frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VideoDecoder decoder;
        std::string error;
        if (!decoder.Open(bytes, THREADS, error)) throw std::runtime_error(error);
        VideoFrame frame;
        frames = 0;
        while (decoder.Next(frame)) ++frames;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["frames"] = frames;
}

template <int THREADS>
void Peer(benchmark::State& state) {
    const std::string command = "ffmpeg -v error -nostdin -threads " + std::to_string(THREADS) + " -i '" + ClipPath() +
                                "' -pix_fmt rgba -f null -";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(Ours<1>)->Name("movie_decode_720p_threads_1/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Peer<1>)->Name("movie_decode_720p_threads_1/peer")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ours<4>)->Name("movie_decode_720p_threads_4/ours")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Peer<4>)->Name("movie_decode_720p_threads_4/peer")->UseManualTime()->Unit(benchmark::kMillisecond);

HEARTH_BENCH_MAIN()
