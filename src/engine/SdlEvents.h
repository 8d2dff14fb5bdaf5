#pragma once
// SDL's event queue turned into input events for a window whose output is width × height
// pixels: the mouse, and every finger as a pointer of its own (numbered from 0, the lowest free
// number first; finger 0 is the primary pointer), the wheel, text input and composition (positions in output pixels from
// the lower-left corner, at the pixel's centre), keys with the phone's back key as Escape, text
// input, focus and minimise, quit. Used by the GL backend's window; main thread only.
#include <cstdint>
#include <optional>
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
    // Our number for an SDL finger; a new one takes the lowest free number when it goes down.
    int FingerNumber(std::int64_t id, bool down);

    SDL_Window* mWindow;
    int mWidth;
    int mHeight;
    std::vector<std::optional<std::int64_t>> mFingers;  // SDL_FingerID by our finger number
};

}  // namespace hearth::engine
