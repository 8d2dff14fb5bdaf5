#include "engine/Clipboard.h"

#include <SDL2/SDL.h>

namespace hearth::engine {
namespace {
std::string& MemoryText() {
    static std::string text;
    return text;
}
}  // namespace

bool Clipboard::IsSystem() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

void Clipboard::SetText(const std::string& text) {
    // The in-memory copy is kept in step either way, so a headless reader sees the same text.
    MemoryText() = text;
    if (IsSystem()) SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::GetText() {
    if (IsSystem() && SDL_HasClipboardText()) {
        char* text = SDL_GetClipboardText();
        std::string result = text ? text : "";
        SDL_free(text);
        return result;
    }
    return MemoryText();
}

}  // namespace hearth::engine
