#include "engine/DefaultFont.h"

#include <string>

#include "engine/BuiltinResources.h"
#include "engine/Log.h"

namespace hearth::engine {
namespace {

std::shared_ptr<Font> Builtin(const char* name) {
    auto bytes = BuiltinResources::Find(name);
    if (!bytes || bytes->empty()) return nullptr;
    return Font::Static(name, *bytes);
}

}  // namespace

std::shared_ptr<Font> DefaultFont() {
    static const std::shared_ptr<Font> shared = [] {
        auto font = Builtin(DEFAULT_FONT_RESOURCE);
        if (!font)
            Log::Warn(std::string("no default font: the built-in resource \"") + DEFAULT_FONT_RESOURCE +
                      "\" is missing from this build; texts without a font draw nothing");
        return font;
    }();
    return shared;
}

const std::vector<FallbackFont>& DefaultFontChain() {
    static const std::vector<FallbackFont> chain = [] {
        std::vector<FallbackFont> list;
        if (auto latin = DefaultFont()) list.push_back({latin, {}});
        struct Entry {
            const char* name;
            std::vector<std::uint32_t> scripts;
        };
        const Entry entries[] = {{"DefaultFontThai", {ScriptTag("Thai")}},
                                 {"DefaultFontHangul", {ScriptTag("Hang")}},
                                 {"DefaultFontCJK", {}}};
        for (const Entry& e : entries) {
            if (auto font = Builtin(e.name))
                list.push_back({font, e.scripts});
            else
                Log::Warn(std::string("the built-in font \"") + e.name + "\" is missing from this build");
        }
        return list;
    }();
    return chain;
}

}  // namespace hearth::engine
