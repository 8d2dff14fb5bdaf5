#pragma once
// SDL's event queue turned into input events for a window whose output is width × height
// pixels: mouse and the first finger as the primary pointer (positions in output pixels from
// the lower-left corner, at the pixel's centre), keys with the phone's back key as Escape, text
// input, focus and minimise, quit. Used by the GL backend's window; main thread only.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/InputEvent.h"

struct SDL_Window;

namespace hearth::engine {

class SdlEventPump {
public:
    SdlEventPump(SDL_Window* window, int width, int height) : mWindow(window), mWidth(width), mHeight(height) {}
    // Appends the events queued since the last call.
    void Poll(std::vector<InputEvent>& out);

private:
    glm::vec2 FromWindow(float x, float y) const;

    SDL_Window* mWindow;
    int mWidth;
    int mHeight;
    std::int64_t mPrimaryFinger = -1;  // SDL_FingerID of the finger that is the pointer; -1: none
};

} // namespace hearth::engine
