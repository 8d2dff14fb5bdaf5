// A game's font (bundle bytes) read by FreeType and shaped by HarfBuzz: the bytes as the only
// face of an atlas, a line of Latin, Thai (marks), Hangul and Han shaped and rasterised.
#include "FuzzSupport.h"
#include "engine/FontAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    auto font = std::make_shared<hearth::engine::Font>("Fuzz", hearth::fuzz::Text(data, size));
    hearth::engine::FontAtlas atlas(std::vector<hearth::engine::FallbackFont>{{font, {}}}, 12);
    std::vector<hearth::engine::FontAtlas::Glyph> out;
    atlas.Shape(U"Af ที่น้ำ 한中", out);
    (void)atlas.GetTexture();
    return 0;
}
