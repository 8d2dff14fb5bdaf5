#pragma once
// Frame time of the running engine, in seconds. Read anywhere on the main thread; the frame
// loop (Engine::Step) is the only writer apart from the time scale.
namespace hearth::engine {

struct TimeState {
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double timeScale = 1;
    double fixedDeltaTime = 0.02;
    long long frameCount = 0;
};

class Time {
public:
    static double DeltaTime() { return sState.deltaTime; }  // scaled
    static double UnscaledDeltaTime() { return sState.unscaledDeltaTime; }
    static double Elapsed() { return sState.time; }  // scaled, since start
    static double UnscaledElapsed() { return sState.unscaledTime; }
    static double GetTimeScale() { return sState.timeScale; }
    static void SetTimeScale(double scale) { sState.timeScale = scale < 0 ? 0 : scale; }
    static long long FrameCount() { return sState.frameCount; }
    static double FixedDeltaTime() { return sState.fixedDeltaTime; }

    // Engine-internal: advances one frame of dt unscaled seconds.
    static void Advance(double dt) {
        if (dt < 0) dt = 0;
        sState.unscaledDeltaTime = dt;
        sState.deltaTime = dt * sState.timeScale;
        sState.time += sState.deltaTime;
        sState.unscaledTime += dt;
        ++sState.frameCount;
    }
    static void Reset() { sState = TimeState{}; }

private:
    static inline TimeState sState{};
};

}  // namespace hearth::engine
