#include <algorithm>
#include <string>

#include "effects/UIGradientText.h"
#include "effects/UISpacingText.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Text.h"

namespace hearth {

namespace {

// The text a text effect works on; null on a node without one, logged once per effect.
const engine::Text* TextOf(const engine::Graphic& graphic, const engine::Component& effect, const char* effectName,
                           bool& logged) {
    if (const auto* text = dynamic_cast<const engine::Text*>(&graphic)) return text;
    if (!logged) {
        logged = true;
        engine::Log::Error(std::string(effectName) + " on " + effect.GetNode()->GetName() + ": Missing Text component");
    }
    return nullptr;
}

// Vertices of a text's own glyph quads: 6 a character, line feeds included, "\r" none.
int GlyphVertices(const std::string& utf8) {
    int count = 0;
    for (unsigned char c : utf8) count += c != '\r' && (c & 0xC0) != 0x80;
    return 6 * count;
}

}  // namespace

void UIGradientText::ModifyMesh(const engine::Graphic& graphic, std::vector<engine::UIVertex>& stream) {
    const engine::Text* text = TextOf(graphic, *this, "UIGradientText", mMissingLogged);
    if (!text) return;
    // Per character: positions 0, 1, 5 are its upper edge, 2, 3, 4 its lower edge. Only the
    // glyph quads: copies that effects before this one appended (shadows) keep their colour.
    const std::size_t glyphs = std::min(stream.size(), static_cast<std::size_t>(GlyphVertices(text->GetText())));
    for (std::size_t q = 0; q + 6 <= glyphs; q += 6) {
        stream[q + 0].color = stream[q + 1].color = stream[q + 5].color = topColor;
        stream[q + 2].color = stream[q + 3].color = stream[q + 4].color = bottomColor;
    }
}

void UISpacingText::ModifyMesh(const engine::Graphic& graphic, std::vector<engine::UIVertex>& stream) {
    if (stream.empty()) return;
    const engine::Text* text = TextOf(graphic, *this, "UISpacingText", mMissingLogged);
    if (!text) return;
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
    // The glyph quads come first; what follows are copies of them appended by effects before this
    // one (shadows, outlines), which move with their glyphs.
    const int glyphs = GlyphVertices(text->GetText());
    if (glyphs <= 0) return;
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
            for (int c = v; c < size; c += glyphs) stream[static_cast<std::size_t>(c)].position.x += Spacing * f;
        }
    }
    // Positions 3 and 5 of a quad repeat its vertices 2 and 0.
    for (std::size_t q = 0; q + 6 <= stream.size(); q += 6) {
        stream[q + 3] = stream[q + 2];
        stream[q + 5] = stream[q + 0];
    }
}

}  // namespace hearth
