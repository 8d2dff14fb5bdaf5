#include "engine/Clipboard.h"

#include "engine/SdlLibrary.h"

namespace hearth::engine {
namespace {
std::string& MemoryText() {
    static std::string text;
    return text;
}
}  // namespace

// Without SDL open nothing can have started its video: the clipboard is the in-memory one.
bool Clipboard::IsSystem() {
    const SdlLibrary* sdl = SdlIfOpen();
    return sdl && sdl->SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void Clipboard::SetText(const std::string& text) {
    // The in-memory copy is kept in step either way, so a headless reader sees the same text.
    MemoryText() = text;
    if (IsSystem()) Sdl().SDL_SetClipboardText(text.c_str());
}

std::string Clipboard::GetText() {
    if (IsSystem() && Sdl().SDL_HasClipboardText()) {
        char* text = Sdl().SDL_GetClipboardText();
        std::string result = text ? text : "";
        Sdl().SDL_free(text);
        return result;
    }
    return MemoryText();
}

}  // namespace hearth::engine
