#include <algorithm>
#include <cmath>

#include "engine/Outline.h"
#include "engine/Shadow.h"

namespace hearth::engine {

void Shadow::AppendCopy(std::vector<UIVertex>& stream, std::size_t count, glm::vec2 offset) const {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const Color32 color{byte(effectColor.r), byte(effectColor.g), byte(effectColor.b), byte(effectColor.a)};
    stream.reserve(stream.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        UIVertex v = stream[i];
        v.position.x += offset.x;
        v.position.y += offset.y;
        std::uint8_t alpha = color.a;
        if (useGraphicAlpha) alpha = static_cast<std::uint8_t>((color.a * v.color.a + 127) / 255);
        v.color = {color.r, color.g, color.b, alpha};
        stream.push_back(v);
    }
}

void Shadow::ModifyMesh(const Graphic&, std::vector<UIVertex>& stream) {
    AppendCopy(stream, stream.size(), effectDistance);
}

void Outline::ModifyMesh(const Graphic&, std::vector<UIVertex>& stream) {
    const std::size_t count = stream.size();
    const glm::vec2 d = effectDistance;
    for (glm::vec2 offset : {glm::vec2(d.x, d.y), glm::vec2(d.x, -d.y), glm::vec2(-d.x, d.y), glm::vec2(-d.x, -d.y)})
        AppendCopy(stream, count, offset);
}

}  // namespace hearth::engine
