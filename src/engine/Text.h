#pragma once
// A UI text: a string drawn inside its node's rect at a font size (canvas units), placed by one
// of nine alignments, tinted by its colour. Fonts and glyph layout come with the renderer; this
// keeps the state. Owned by its node; main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "engine/Graphic.h"

namespace hearth::engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// "MiddleCenter" for TextAnchor::MiddleCenter, and back.
const char* TextAnchorName(TextAnchor anchor);
std::optional<TextAnchor> TextAnchorFromName(std::string_view name);

class Text : public Graphic {
public:
    static constexpr int DEFAULT_FONT_SIZE = 14;

    const std::string& GetText() const { return mText; }
    void SetText(std::string text) { mText = std::move(text); }
    int GetFontSize() const { return mFontSize; }
    // Sizes below 1 are raised to 1.
    void SetFontSize(int size) { mFontSize = size < 1 ? 1 : size; }
    TextAnchor GetAlignment() const { return mAlignment; }
    void SetAlignment(TextAnchor alignment) { mAlignment = alignment; }

private:
    std::string mText;
    int mFontSize = DEFAULT_FONT_SIZE;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
};

} // namespace hearth::engine
