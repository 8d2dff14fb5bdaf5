// Mixing 16 sounds at once for 10 s of real-time audio on SDL's "dummy" driver: the process CPU
// time (user + system, getrusage) of the engine (16 looping audio sources, the frame loop paced
// at 60 frames a second) against SDL_mixer playing the same 16 chunks on 16 channels directly
// from a main thread that also wakes 60 times a second (as a game's does), doing nothing else.
//
// The dummy driver asks for one mixer buffer per buffer length of real time, so a run needs 10 s
// of wall time whatever it does. Every run is a child process of its own that measures only
// itself (RUSAGE_SELF from the first sound to the end), and all runs go at the same time: seven
// of each side (the median counts) in 10 s of wall time instead of 140, the same work measured,
// and both sides under the same machine load. Decoding happens before the measured window.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRunner.h"
#include "ToneKit.h"
#include "engine/AppFacts.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace {

constexpr int SOUNDS = 16;
constexpr int SECONDS = 10;
constexpr int FPS = 60;
constexpr int ROUNDS = 7;  // per side; one process's CPU time over 10 s varies by about 10 % here

std::string ToneWav(int i) {
    return hearth::test::WavBytes(hearth::test::Tone(1.0 + 0.1 * i, 220.0 + 30.0 * i, 44100, 2, 0.05));
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Frames of audio the mixer produced, counted on the audio thread: proof that both sides mixed
// the whole time.
std::atomic<long long> gMixedBytes{0};
void CountMix(void*, Uint8*, int len) { gMixedBytes += len; }

struct Measure {
    double cpu = -1;  // seconds
    double audioSeconds = 0;
};

Measure Ours() {
    using namespace hearth::engine;
    Log::SetConsole(false);
    AppFacts::Shared().SetTargetFrameRate(FPS);
    Engine engine;
    AudioSystem& audio = engine.GetService<AudioSystem>();
    std::string error;
    if (!audio.Open(AudioOutput::Mixer, error) || audio.Describe().find("\"dummy\"") == std::string::npos) return {};
    std::vector<AudioSource*> sources;
    for (int i = 0; i < SOUNDS; ++i) {
        AudioSource* s = Node::Create("Sound" + std::to_string(i))->Add<AudioSource>();
        auto clip = std::make_shared<AudioClip>("tone" + std::to_string(i), "wav", ToneWav(i));
        clip->GetLength();  // decoded before the window
        s->SetClip(clip);
        s->SetLoop(true);
        sources.push_back(s);
    }
    Mix_SetPostMix(&CountMix, nullptr);
    const double before = CpuSeconds();
    gMixedBytes = 0;
    for (AudioSource* s : sources) s->Play();
    RunOptions run;
    run.maxFrames = static_cast<long long>(SECONDS) * FPS;
    engine.Run(run);
    Measure m{CpuSeconds() - before, static_cast<double>(gMixedBytes.load()) / (44100.0 * 4)};
    Mix_SetPostMix(nullptr, nullptr);
    return m;
}

Measure Peer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return {};
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0)
        return {};
    Mix_AllocateChannels(SOUNDS);
    std::vector<std::string> bytes;
    std::vector<Mix_Chunk*> chunks;
    for (int i = 0; i < SOUNDS; ++i) {
        bytes.push_back(ToneWav(i));
        chunks.push_back(
            Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.back().data(), static_cast<int>(bytes.back().size())), 1));
        if (!chunks.back()) return {};
    }
    Mix_SetPostMix(&CountMix, nullptr);
    const double before = CpuSeconds();
    gMixedBytes = 0;
    for (int i = 0; i < SOUNDS; ++i) Mix_PlayChannel(i, chunks[static_cast<std::size_t>(i)], -1);
    // A game's main thread wakes once a frame whatever it plays: the same 60 frames a second.
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= SECONDS * FPS; ++frame)
        std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(frame) / FPS));
    Measure m{CpuSeconds() - before, static_cast<double>(gMixedBytes.load()) / (44100.0 * 4)};
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return m;
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
};

Child Spawn(Measure (*side)()) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Measure m = side();
        ssize_t written = write(fds[1], &m, sizeof m);
        _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

Measure Collect(const Child& c) {
    Measure m;
    if (c.pid < 0) return m;
    if (read(c.fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = {};
    close(c.fd);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return m;
}

// The median run of a side (by CPU time); a failed run makes the side fail.
Measure Median(std::vector<Measure> runs) {
    for (const Measure& m : runs)
        if (m.cpu < 0) return m;
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.cpu < b.cpu; });
    return runs[runs.size() / 2];
}

// ROUNDS runs of each side, all at the same time, once per process.
const std::pair<Measure, Measure>& Results() {
    static const std::pair<Measure, Measure> results = [] {
        std::vector<Child> ours, peer;
        for (int i = 0; i < ROUNDS; ++i) {
            ours.push_back(Spawn(&Ours));
            peer.push_back(Spawn(&Peer));
        }
        std::vector<Measure> oursRuns, peerRuns;
        for (const Child& c : ours) oursRuns.push_back(Collect(c));
        for (const Child& c : peer) peerRuns.push_back(Collect(c));
        return std::make_pair(Median(oursRuns), Median(peerRuns));
    }();
    return results;
}

void Report(benchmark::State& state, const Measure& m) {
    for (auto _ : state) {
        if (m.cpu < 0) {
            state.SkipWithError("the side could not open the mixer on SDL's dummy driver");
            break;
        }
        if (m.audioSeconds < SECONDS * 0.9) {
            state.SkipWithError("the mixer produced less than 9 s of audio");
            break;
        }
        state.SetIterationTime(m.cpu);
    }
    state.counters["audio_s"] = m.audioSeconds;
}

void MixOurs(benchmark::State& state) { Report(state, Results().first); }
void MixPeer(benchmark::State& state) { Report(state, Results().second); }

}  // namespace

BENCHMARK(MixOurs)->Name("mix_16_sounds_10s_cpu/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MixPeer)->Name("mix_16_sounds_10s_cpu/peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

HEARTH_BENCH_MAIN()
