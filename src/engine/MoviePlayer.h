#pragma once
// Full-screen movies: a video file's frames, decoded on a worker thread (VideoDecoder), shown
// over everything the renderer draws, letterboxed on black; its sound track, when the file has
// one, plays through the audio backend from the moment it is decoded, at the movie's clock.
//
// Clock: the engine's unscaled time. Each frame the movie's clock moves on by
// Time::UnscaledDeltaTime() and the frame shown is the last whose timestamp is at or before
// it; when the decoder has not reached it yet the main thread waits for it, so under a fixed
// dt every run shows the same frames. The movie ends after its last frame has shown for one
// frame duration, on any tap or key (while it plays, pointer and key input go to it alone), or
// on Stop; then the end callback runs once. A file that cannot be decoded ends at once: Play
// returns false after an error line, and the callback runs.
//
// Ownership: an engine service (Engine::GetService<MoviePlayer>()); it owns its worker thread
// and the frame texture, which it hands to the renderer while it plays. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"

namespace hearth::engine {

class Texture;

class MoviePlayer : public EngineService {
public:
    explicit MoviePlayer(Engine& engine);
    ~MoviePlayer() override;

    // Plays `bytes` (a whole video file; `name` for log lines), replacing a movie that plays.
    bool Play(const std::string& name, std::string bytes, std::function<void()> onEnd = {});
    // Ends the movie now (its end callback runs).
    void Stop();
    bool IsPlaying() const;
    // Seconds into the movie; the timestamp of the frame on show.
    double GetTime() const;
    double GetFrameTime() const;
    // The frame on show (rows from the bottom); null when no movie plays.
    std::shared_ptr<Texture> GetFrameTexture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace hearth::engine
