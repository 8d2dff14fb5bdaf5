#include <string>

#include "effects/UIGradientText.h"
#include "effects/UISpacingText.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Text.h"

namespace hearth {

void UIGradientText::ModifyMesh(const engine::Graphic&, std::vector<engine::UIVertex>& stream) {
    // Per character: positions 0, 1, 5 are its upper edge, 2, 3, 4 its lower edge.
    for (std::size_t q = 0; q + 6 <= stream.size(); q += 6) {
        stream[q + 0].color = stream[q + 1].color = stream[q + 5].color = topColor;
        stream[q + 2].color = stream[q + 3].color = stream[q + 4].color = bottomColor;
    }
}

void UISpacingText::ModifyMesh(const engine::Graphic& graphic, std::vector<engine::UIVertex>& stream) {
    if (stream.empty()) return;
    const auto* text = dynamic_cast<const engine::Text*>(&graphic);
    if (!text) {
        if (!mMissingLogged) {
            mMissingLogged = true;
            engine::Log::Error("UISpacingText on " + GetNode()->GetName() + ": Missing Text component");
        }
        return;
    }
    int column = static_cast<int>(text->GetAlignment()) % 3;  // 0 left, 1 centre, 2 right

    // Line lengths in characters (code points; "\r" has no quad).
    std::vector<int> lengths{0};
    for (unsigned char c : text->GetText()) {
        if (c == '\n')
            lengths.push_back(0);
        else if (c != '\r' && (c & 0xC0) != 0x80)
            ++lengths.back();
    }
    // Every line but the last ends with its line feed's quad.
    mLines.clear();
    const int count = static_cast<int>(lengths.size());
    for (int i = 0; i < count; ++i) {
        Line l;
        bool last = i == count - 1 && count > 1;
        l.startVertexIndex = i == 0 ? 0 : mLines.back().endVertexIndex + 1;
        l.vertexCount = 6 * lengths[i] + (last ? 0 : 6);
        l.endVertexIndex = l.startVertexIndex + l.vertexCount - 1;
        mLines.push_back(l);
    }

    const int size = static_cast<int>(stream.size());
    for (int i = 0; i < count; ++i) {
        const Line& l = mLines[static_cast<std::size_t>(i)];
        const int s = l.startVertexIndex;
        // The span as if the line had its line feed: the last of several lines has none.
        const int n = l.endVertexIndex - s + (i == count - 1 && count > 1 ? 6 : 0);
        for (int v = s; v <= l.endVertexIndex; ++v) {
            if (v < 0 || v >= size) continue;
            float f;
            if (column == 0)
                f = static_cast<float>((v - s) / 6);
            else if (column == 1)
                f = static_cast<float>((v - s) / 6 - n / 12) + ((n / 6) % 2 == 0 ? 0.5f : 0.0f);
            else
                f = static_cast<float>((v - n - s) / 6 + 1);
            stream[static_cast<std::size_t>(v)].position.x += Spacing * f;
        }
    }
    // Positions 3 and 5 of a quad repeat its vertices 2 and 0.
    for (std::size_t q = 0; q + 6 <= stream.size(); q += 6) {
        stream[q + 3] = stream[q + 2];
        stream[q + 5] = stream[q + 0];
    }
}

}  // namespace hearth
