#pragma once
// The fonts of texts: DefaultFont() is the font of texts that have none of their own (DejaVu
// Sans, the built-in resource "DefaultFont"); DefaultFontChain() is the fallback chain behind
// every font, tried glyph by glyph for characters a text's own font lacks: DejaVu Sans (Latin,
// Greek, Cyrillic, symbols), then Waree (Thai), NanumSquare (Hangul) and WenQuanYi Micro Hei
// (CJK). Their bytes are compiled into the binary (built-in resources "DefaultFont",
// "DefaultFontThai", "DefaultFontHangul", "DefaultFontCJK"); making these Font objects reads
// none of them, so a face costs memory only once an atlas opens it for a glyph it needs.
// Loaded once and shared; null or missing entries, with one warning for the process, in a build
// without them. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Font.h"

namespace hearth::engine {

inline constexpr const char* DEFAULT_FONT_RESOURCE = "DefaultFont";

// A script as Unicode's ISO 15924 code, packed like a TrueType tag ('Thai', 'Hang').
constexpr std::uint32_t ScriptTag(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

struct FallbackFont {
    std::shared_ptr<const Font> font;
    // The scripts the font serves in the chain; empty: any. A Korean font also holds Latin
    // letters and Hanja, which must still come from the fonts meant for them.
    std::vector<std::uint32_t> scripts;
};

std::shared_ptr<Font> DefaultFont();
const std::vector<FallbackFont>& DefaultFontChain();

}  // namespace hearth::engine
