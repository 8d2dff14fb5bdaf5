#pragma once
// The glyphs of one font at one pixel size, rasterised with stb_truetype on first use into a
// texture: white texels whose alpha is the glyph's coverage, so a vertex colour tints them.
// Glyphs are packed in shelves; a full atlas doubles (keeping every glyph where it is, so their
// pixel rects stay valid) up to MAX_SIZE, and past that starts over empty.
//
// A font whose bytes are not a TrueType font (the table directory is checked before
// stb_truetype reads it) gives an atlas with no glyphs, and one error line.
//
// Units: pixels at the atlas's pixel size (the em size), y up from the baseline; rects are in
// texture pixels from the lower-left corner, like every engine Texture.
// Ownership: owned by the renderer; keeps its font alive and reads the font's bytes in place, so
// it must be dropped once the font is unloaded (IsCurrent). Main thread only.
#include <memory>

#include "engine/Font.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace hearth::engine {

class FontAtlas {
public:
    static constexpr int MIN_SIZE = 256;
    static constexpr int MAX_SIZE = 4096;
    static constexpr int MAX_PIXEL_SIZE = 256;  // larger texts scale their glyphs up

    struct Glyph {
        bool inAtlas = false;  // false: nothing to draw (space, missing, or no room)
        Rect rect;             // texels in the atlas
        float left = 0, bottom = 0, right = 0, top = 0;  // the bitmap's box around the pen
        float advance = 0;
        int index = 0;  // the font's glyph number (0: the font has no such character)
    };

    FontAtlas(std::shared_ptr<const Font> font, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    int PixelSize() const { return mPixelSize; }
    float Ascent() const { return mAscent; }
    float Descent() const { return mDescent; }  // below the baseline: negative
    float LineHeight() const { return mLineHeight; }
    const std::shared_ptr<const Font>& GetFont() const { return mFont; }
    // False once the font's bytes changed (an unloaded font): the atlas must not be used again.
    bool IsCurrent() const;

    // The glyph, rasterised now if it is missing (growing the atlas when it has no room). The
    // reference lasts until the next Get: a full atlas may start over. Copy what you keep.
    // Growing puts the atlas in a new texture of the new size: glyph rects stay valid, but
    // texture coordinates divide by the size, so a mesh takes all its glyphs first and computes
    // its coordinates after (TextGenerator does); meshes made before keep the old texture.
    const Glyph& Get(char32_t codepoint);
    // Extra advance between two characters (pixels); rasterises nothing.
    float Kerning(char32_t left, char32_t right) const;

    // The atlas texture with every glyph so far (published with Texture::Apply when changed).
    const std::shared_ptr<Texture>& GetTexture();
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    struct Impl;
    const Glyph& Rasterise(char32_t codepoint);
    bool Place(int w, int h, int& x, int& y);
    void Resize(int width, int height, bool keep);

    std::unique_ptr<Impl> mImpl;
    std::shared_ptr<const Font> mFont;
    const char* mFontBytes = nullptr;  // the bytes stb_truetype reads, to notice an unload
    std::size_t mFontSize = 0;
    int mPixelSize;
    float mScale = 0;
    float mAscent = 0, mDescent = 0, mLineHeight = 0;
    int mWidth = 0, mHeight = 0;
    int mShelfX = 0, mShelfY = 0, mShelfHeight = 0;
    bool mDirty = false;
    std::shared_ptr<Texture> mTexture;
};

// Decodes one UTF-8 character at `i` (advancing it); malformed bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);

} // namespace hearth::engine
