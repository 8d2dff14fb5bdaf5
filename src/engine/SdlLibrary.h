#pragma once
// SDL2's functions as the host calls them: through a table filled when a window, an audio device
// or the system clipboard is first wanted, so commands that need none never load SDL (nor the
// display, sound and codec libraries it pulls in).

#include <SDL2/SDL.h>

#include <string>

namespace hearth::engine {

#define HEARTH_SDL_FUNCTIONS(X)                                                                                        \
    X(SDL_AudioStreamAvailable)                                                                                        \
    X(SDL_AudioStreamFlush)                                                                                            \
    X(SDL_AudioStreamGet)                                                                                              \
    X(SDL_AudioStreamPut)                                                                                              \
    X(SDL_CreateWindow)                                                                                                \
    X(SDL_DestroyWindow)                                                                                               \
    X(SDL_FreeAudioStream)                                                                                             \
    X(SDL_GL_CreateContext)                                                                                            \
    X(SDL_GL_DeleteContext)                                                                                            \
    X(SDL_GL_GetCurrentContext)                                                                                        \
    X(SDL_GL_GetDrawableSize)                                                                                          \
    X(SDL_GL_GetProcAddress)                                                                                           \
    X(SDL_GL_MakeCurrent)                                                                                              \
    X(SDL_GL_ResetAttributes)                                                                                          \
    X(SDL_GL_SetAttribute)                                                                                             \
    X(SDL_GL_SetSwapInterval)                                                                                          \
    X(SDL_GL_SwapWindow)                                                                                               \
    X(SDL_GetClipboardText)                                                                                            \
    X(SDL_GetCurrentAudioDriver)                                                                                       \
    X(SDL_GetCurrentDisplayMode)                                                                                       \
    X(SDL_GetError)                                                                                                    \
    X(SDL_GetMouseState)                                                                                               \
    X(SDL_GetWindowDisplayIndex)                                                                                       \
    X(SDL_GetWindowSize)                                                                                               \
    X(SDL_HasClipboardText)                                                                                            \
    X(SDL_InitSubSystem)                                                                                               \
    X(SDL_NewAudioStream)                                                                                              \
    X(SDL_PollEvent)                                                                                                   \
    X(SDL_QuitSubSystem)                                                                                               \
    X(SDL_RWFromConstMem)                                                                                              \
    X(SDL_ResetHint)                                                                                                   \
    X(SDL_SetClipboardText)                                                                                            \
    X(SDL_SetHintWithPriority)                                                                                         \
    X(SDL_StartTextInput)                                                                                              \
    X(SDL_StopTextInput)                                                                                               \
    X(SDL_WasInit)                                                                                                     \
    X(SDL_free)

struct SdlLibrary {
#define HEARTH_SDL_POINTER(name) decltype(&::name) name = nullptr;
    HEARTH_SDL_FUNCTIONS(HEARTH_SDL_POINTER)
#undef HEARTH_SDL_POINTER
    std::string error;  // empty once the library and every function are there
};

// Opens SDL on the first call.
const SdlLibrary& Sdl();
// The table when SDL is open already, else null (nothing of SDL can be running then).
const SdlLibrary* SdlIfOpen();

}  // namespace hearth::engine
