#pragma once
// The glyphs of one font and its fallback chain at one pixel size, in one texture: texts are
// shaped with HarfBuzz and their glyphs rasterised with FreeType on first use, into white
// texels whose alpha is the glyph's coverage, so a vertex colour tints them. Every face of the
// chain draws into this one atlas, so a text mixing scripts is still one texture and one draw.
// Glyphs are packed in shelves; a full atlas doubles (keeping every glyph where it is, so their
// pixel rects stay valid) up to MAX_SIZE, and past that starts over empty.
//
// Faces: the atlas's own font first, then DefaultFontChain() (or the chain it was given). A face
// is opened only when a character needs it: the first face at once (its metrics are the text's),
// a fallback when no face before it has the character and the fallback serves the character's
// script. A font whose bytes are no font FreeType reads gives no glyphs, and one error line.
//
// Shaping: Shape() turns one line into one entry per character (code point), in string order.
// A character the shaper draws as several glyphs (Thai SARA AM) gets one entry whose image holds
// them all, composed in the atlas; a cluster whose glyphs do not match its characters one for
// one draws on its first character, and the others are empty; combining marks are characters of
// their own, placed by the shaper above or below their base. Standard ligatures are off, so
// each Latin letter keeps its own entry. Left-to-right text only.
//
// Units: pixels at the atlas's pixel size (the em size), y up from the baseline; rects are in
// texture pixels from the lower-left corner, like every engine Texture.
// Ownership: owned by the renderer; keeps its fonts alive and reads their bytes in place, so it
// must be dropped once one of them is unloaded (IsCurrent). Main thread only.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/DefaultFont.h"
#include "engine/Font.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace hearth::engine {

class FontAtlas {
public:
    static constexpr int MIN_SIZE = 256;
    static constexpr int MAX_SIZE = 4096;
    static constexpr int MAX_PIXEL_SIZE = 256;  // larger texts scale their glyphs up

    // One character as shaped: its image and where it lies around the character's pen.
    struct Glyph {
        bool inAtlas = false;  // false: nothing to draw (space, swallowed by a cluster, or no room)
        Rect rect;             // texels in the atlas
        float left = 0, bottom = 0, right = 0, top = 0;  // the image's box around the pen
        float advance = 0;                               // to the next character's pen
        int face = -1;                                   // the chain's face it was drawn from (-1: none)
        bool joinsPrevious = false;                      // a mark or a cluster's tail: no line break before it
    };

    // `font` (may be null) in front of DefaultFontChain().
    FontAtlas(std::shared_ptr<const Font> font, int pixelSize);
    // Exactly these faces, in this order.
    FontAtlas(std::vector<FallbackFont> chain, int pixelSize);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    int PixelSize() const { return mPixelSize; }
    float Ascent() const { return mAscent; }
    float Descent() const { return mDescent; }  // below the baseline: negative
    float LineHeight() const { return mLineHeight; }
    const std::shared_ptr<const Font>& GetFont() const;  // the first face's font
    // False once a face's bytes changed (an unloaded font): the atlas must not be used again.
    bool IsCurrent() const;

    std::size_t FaceCount() const;
    bool IsFaceLoaded(std::size_t face) const;

    // Shapes one line (no line breaks) into `out`: one entry per character of `text`, rasterising
    // what is missing (growing the atlas when it has no room). Growing puts the atlas in a new
    // texture of the new size: glyph rects stay valid, but texture coordinates divide by the
    // size, so a mesh shapes all its lines first and computes its coordinates after
    // (TextGenerator does); meshes made before keep the old texture. A full atlas that starts
    // over invalidates entries given before (one warning).
    void Shape(std::u32string_view text, std::vector<Glyph>& out);

    // The atlas texture with every glyph so far (published with Texture::Apply when changed).
    const std::shared_ptr<Texture>& GetTexture();
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    struct Impl;
    bool Place(int w, int h, int& x, int& y);
    void Resize(int width, int height, bool keep);

    std::unique_ptr<Impl> mImpl;
    int mPixelSize;
    float mAscent = 0, mDescent = 0, mLineHeight = 0;
    int mWidth = 0, mHeight = 0;
    int mShelfX = 0, mShelfY = 0, mShelfHeight = 0;
    bool mDirty = false;
    std::shared_ptr<Texture> mTexture;
};

// Decodes one UTF-8 character at `i` (advancing it); malformed bytes give U+FFFD.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);

}  // namespace hearth::engine
