// libFuzzer target for the skeleton readers: the input is read as a skeleton file and as an
// atlas file. Either gives data or an error text naming a field, never a crash; accepted
// skeletons are posed through every animation, with an atlas holding every region they name.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/SkeletonAnimation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hearth::engine;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (auto atlas = SkeletonAtlas::Parse(text, nullptr, &error)) {
        for (const auto& [name, r] : atlas->regions)
            if (r.x < 0 || r.y < 0 || r.x + r.width > atlas->width || r.y + r.height > atlas->height) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    error.clear();
    auto skeleton = SkeletonData::Parse(text, &error);
    if (!skeleton) {
        if (error.empty()) std::abort();
        return 0;
    }
    SkeletonAtlas atlas;
    atlas.width = atlas.height = 1;
    for (const auto& slot : skeleton->slots)
        for (const auto& display : slot.displays) atlas.regions[display.name] = SkeletonRegion{0, 0, 1, 1, 0, 0, 1, 1};
    std::vector<SkeletonQuad> quads;
    std::vector<int> order;
    for (const auto& animation : skeleton->animations)
        for (float share : {0.0f, 0.37f, 1.0f, 2.5f}) {
            const float t = animation.duration * share;
            skeleton->Pose(&animation, t, &atlas, quads);
            if (quads.size() > skeleton->slots.size()) std::abort();
            skeleton->DrawOrder(&animation, t, order);
            std::vector<bool> seen(order.size(), false);
            for (int i : order) {  // a permutation of the slots
                if (i < 0 || i >= static_cast<int>(order.size()) || seen[static_cast<std::size_t>(i)]) std::abort();
                seen[static_cast<std::size_t>(i)] = true;
            }
        }
    skeleton->Pose(nullptr, 0, &atlas, quads);
    return 0;
}
