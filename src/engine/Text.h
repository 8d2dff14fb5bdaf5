#pragma once
// A UI text: a string drawn inside its node's rect at a font size (canvas units), placed by one
// of nine alignments, tinted by its colour, in its font (DefaultFont() when none is set). Glyph
// layout comes with the renderer (TextGenerator); this keeps the state. Owned by its node; the
// font is shared. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Graphic.h"

namespace hearth::engine {

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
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
    // Null: the default font.
    const std::shared_ptr<Font>& GetFont() const { return mFont; }
    void SetFont(std::shared_ptr<Font> font) { mFont = std::move(font); }

private:
    std::shared_ptr<Font> mFont;
    std::string mText;
    int mFontSize = DEFAULT_FONT_SIZE;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
};

}  // namespace hearth::engine
