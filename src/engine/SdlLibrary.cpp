#include "engine/SdlLibrary.h"

#include <atomic>

#include "engine/SharedLibrary.h"

namespace hearth::engine {

namespace {
std::atomic<const SdlLibrary*> gOpened{nullptr};
}  // namespace

const SdlLibrary& Sdl() {
    static const SdlLibrary loaded = [] {
        static SharedLibrary library({"libSDL2-2.0.so.0", "libSDL2.so"});
        SdlLibrary t;
#define HEARTH_SDL_RESOLVE(name) t.name = reinterpret_cast<decltype(t.name)>(library.Symbol(#name));
        HEARTH_SDL_FUNCTIONS(HEARTH_SDL_RESOLVE)
#undef HEARTH_SDL_RESOLVE
        t.error = library.Error();
        return t;
    }();
    gOpened.store(&loaded, std::memory_order_release);
    return loaded;
}

const SdlLibrary* SdlIfOpen() {
    const SdlLibrary* t = gOpened.load(std::memory_order_acquire);
    return t && t->error.empty() ? t : nullptr;
}

}  // namespace hearth::engine
