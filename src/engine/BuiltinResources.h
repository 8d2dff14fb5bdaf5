#pragma once
// Resources compiled into the binary from res/, looked up by file name without extension
// ("PreloadView" for res/PreloadView.json). Read-only, any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hearth::engine {

class BuiltinResources {
public:
    static std::optional<std::string_view> Find(std::string_view name);
    static std::vector<std::string> Names();
};

}  // namespace hearth::engine
