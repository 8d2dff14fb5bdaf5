#include "engine/DefaultFont.h"

#include <fstream>
#include <iterator>
#include <string>

#include "engine/BuiltinResources.h"
#include "engine/Log.h"

namespace hearth::engine {

std::shared_ptr<Font> DefaultFont() {
    static const std::shared_ptr<Font> shared = [] {
        if (auto builtin = BuiltinResources::Find(DEFAULT_FONT_RESOURCE))
            return std::make_shared<Font>(DEFAULT_FONT_RESOURCE, std::string(*builtin));
        std::ifstream in(SYSTEM_DEFAULT_FONT_PATH, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) bytes.clear();
        if (bytes.empty()) {
            Log::Warn(std::string("no default font: ") + SYSTEM_DEFAULT_FONT_PATH +
                      " is missing (install fonts-dejavu-core); texts without a font draw nothing");
            return std::shared_ptr<Font>();
        }
        return std::make_shared<Font>(SYSTEM_DEFAULT_FONT_PATH, std::move(bytes));
    }();
    return shared;
}

} // namespace hearth::engine
