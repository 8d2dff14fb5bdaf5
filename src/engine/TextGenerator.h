#pragma once
// Lays a text out inside a rect and writes its glyph quads: explicit line breaks ("\n"; "\r" is
// ignored), word wrap at the rect's width (at spaces; a word longer than a line breaks between
// characters, never before a combining mark), lines that do not fit the rect's height cut off,
// and the nine alignments. Each paragraph is shaped by the atlas (FontAtlas::Shape: fallback
// faces, kerning, Thai marks). The output is the mesh described in MeshEffect.h: one quad (6
// vertices) per character, line feeds included ("\r" has none), in string order, empty for
// characters with nothing to draw; a mark is a quad of its own where the shaper put it.
//
// Units: the rect and the output in the text's local space (canvas units); the atlas's pixel
// size over fontSize is the number of atlas pixels per canvas unit, and pen positions snap to
// whole atlas pixels so glyphs land texel for texel. Stateless; main thread only (atlases are).
#include <string_view>
#include <vector>

#include "engine/FontAtlas.h"
#include "engine/Rect.h"
#include "engine/Text.h"
#include "engine/UIVertex.h"

namespace hearth::engine {

struct TextSettings {
    Rect rect;                                 // local space
    float fontSize = Text::DEFAULT_FONT_SIZE;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color32 color{255, 255, 255, 255};
    bool wrap = true;
};

class TextGenerator {
public:
    // Appends the quads of `utf8` to `out`, shaping every line with `atlas` before computing any
    // texture coordinate (the atlas may grow while glyphs are added).
    static void Populate(std::string_view utf8, const TextSettings& settings, FontAtlas& atlas,
                         std::vector<UIVertex>& out);
};

}  // namespace hearth::engine
