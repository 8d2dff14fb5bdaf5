#include "engine/FontAtlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"

namespace hearth::engine {
namespace {
constexpr int PAD = 1;  // empty texels between glyphs, so neighbours never bleed in
constexpr char32_t REPLACEMENT = 0xFFFD;

std::uint32_t ReadU32(const unsigned char* d, std::size_t at) {
    return (std::uint32_t(d[at]) << 24) | (std::uint32_t(d[at + 1]) << 16) | (std::uint32_t(d[at + 2]) << 8) | d[at + 3];
}

// stb_truetype trusts the table directory: check that it, and every table it names, lies inside
// the bytes before handing them on. Gives the offset of the font (the first of a collection).
int CheckTrueType(const unsigned char* d, std::size_t size) {
    if (size < 12) return -1;
    std::size_t offset = 0;
    if (d[0] == 't' && d[1] == 't' && d[2] == 'c' && d[3] == 'f') {
        if (size < 16 || ReadU32(d, 8) == 0) return -1;
        offset = ReadU32(d, 12);
        if (offset > size || size - offset < 12) return -1;
    }
    std::uint32_t tag = ReadU32(d, offset);
    if (tag != 0x00010000u && tag != 0x74727565u /* "true" */ && tag != 0x4F54544Fu /* "OTTO" */) return -1;
    std::size_t tables = (std::size_t(d[offset + 4]) << 8) | d[offset + 5];
    if (tables == 0 || (size - offset - 12) / 16 < tables) return -1;
    for (std::size_t i = 0; i < tables; ++i) {
        std::size_t entry = offset + 12 + 16 * i;
        std::uint64_t start = ReadU32(d, entry + 8), length = ReadU32(d, entry + 12);
        if (start + length > size) return -1;
    }
    return static_cast<int>(offset);
}

} // namespace

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
        ++i;
        return REPLACEMENT;
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return REPLACEMENT;
    return cp;
}

struct FontAtlas::Impl {
    stbtt_fontinfo info{};
    bool valid = false;
    std::unordered_map<char32_t, Glyph> glyphs;
    std::vector<Color32> pixels;
    std::vector<unsigned char> bitmap;  // scratch for one glyph
};

FontAtlas::FontAtlas(std::shared_ptr<const Font> font, int pixelSize)
    : mImpl(std::make_unique<Impl>()), mFont(std::move(font)), mPixelSize(std::clamp(pixelSize, 1, MAX_PIXEL_SIZE)) {
    if (mFont) {
        mFontBytes = mFont->GetData().data();
        mFontSize = mFont->GetData().size();
        const auto* data = reinterpret_cast<const unsigned char*>(mFontBytes);
        int offset = CheckTrueType(data, mFontSize);
        mImpl->valid = offset >= 0 && stbtt_InitFont(&mImpl->info, data, offset) != 0;
        if (!mImpl->valid && mFontSize > 0)
            Log::Error("font \"" + mFont->GetName() + "\" is not a TrueType font: its texts draw nothing");
    }
    if (mImpl->valid) {
        mScale = stbtt_ScaleForMappingEmToPixels(&mImpl->info, static_cast<float>(mPixelSize));
        int ascent = 0, descent = 0, lineGap = 0;
        stbtt_GetFontVMetrics(&mImpl->info, &ascent, &descent, &lineGap);
        mAscent = ascent * mScale;
        mDescent = descent * mScale;
        mLineHeight = (ascent - descent + lineGap) * mScale;
    } else {
        mAscent = mPixelSize * 0.8f;
        mDescent = -mPixelSize * 0.2f;
        mLineHeight = static_cast<float>(mPixelSize);
    }
    Resize(MIN_SIZE, MIN_SIZE, false);
}

FontAtlas::~FontAtlas() = default;

bool FontAtlas::IsCurrent() const {
    return !mFont || (mFont->GetData().data() == mFontBytes && mFont->GetData().size() == mFontSize);
}

void FontAtlas::Resize(int width, int height, bool keep) {
    std::vector<Color32> next(static_cast<std::size_t>(width) * height, Color32{255, 255, 255, 0});
    if (keep) {
        // Rows stay at their y and texels at their x: every glyph rect stays valid.
        for (int y = 0; y < mHeight; ++y)
            std::copy_n(mImpl->pixels.begin() + static_cast<std::ptrdiff_t>(y) * mWidth, mWidth,
                        next.begin() + static_cast<std::ptrdiff_t>(y) * width);
    } else {
        mImpl->glyphs.clear();
        mShelfX = mShelfY = mShelfHeight = 0;
    }
    mImpl->pixels.swap(next);
    mWidth = width;
    mHeight = height;
    mTexture = Texture::Create(width, height);
    mTexture->SetName("font atlas " + (mFont ? mFont->GetName() : std::string()) + " " + std::to_string(mPixelSize));
    mDirty = true;
}

bool FontAtlas::Place(int w, int h, int& x, int& y) {
    const int pw = w + PAD, ph = h + PAD;
    if (pw > MAX_SIZE || ph > MAX_SIZE) return false;
    for (bool restarted = false;;) {
        int shelfX = mShelfX, shelfY = mShelfY, shelfHeight = mShelfHeight;
        if (shelfX + pw > mWidth) {  // next shelf
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        if (shelfX + pw <= mWidth && shelfY + ph <= mHeight) {
            x = shelfX;
            y = shelfY;
            mShelfX = shelfX + pw;
            mShelfY = shelfY;
            mShelfHeight = std::max(shelfHeight, ph);
            return true;
        }
        if (mWidth < MAX_SIZE || mHeight < MAX_SIZE) {
            // Wider first while the current shelf wants room, else taller: the atlas stays square-ish.
            bool wider = mWidth < MAX_SIZE && (mWidth <= mHeight || mHeight >= MAX_SIZE);
            Resize(wider ? mWidth * 2 : mWidth, wider ? mHeight : mHeight * 2, true);
        } else if (!restarted) {
            Log::Warn("Font: the atlas of \"" + (mFont ? mFont->GetName() : std::string()) + "\" at " +
                      std::to_string(mPixelSize) + " px is full; starting it over");
            Resize(mWidth, mHeight, false);
            restarted = true;
        } else {
            return false;
        }
    }
}

const FontAtlas::Glyph& FontAtlas::Rasterise(char32_t cp) {
    static const Glyph NONE{};
    if (!mImpl->valid) return NONE;
    Glyph g;
    int index = stbtt_FindGlyphIndex(&mImpl->info, static_cast<int>(cp));
    g.index = index;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&mImpl->info, index, &advance, &lsb);
    g.advance = advance * mScale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!stbtt_IsGlyphEmpty(&mImpl->info, index))
        stbtt_GetGlyphBitmapBox(&mImpl->info, index, mScale, mScale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    g.left = static_cast<float>(x0);
    g.right = static_cast<float>(x1);
    g.top = static_cast<float>(-y0);
    g.bottom = static_cast<float>(-y1);
    if (w > 0 && h > 0) {
        int ax = 0, ay = 0;
        if (!Place(w, h, ax, ay)) return NONE;  // nothing cached: tried again next time
        mImpl->bitmap.assign(static_cast<std::size_t>(w) * h, 0);
        stbtt_MakeGlyphBitmap(&mImpl->info, mImpl->bitmap.data(), w, h, w, mScale, mScale, index);
        // The bitmap's rows run top-down, the atlas's bottom-up.
        for (int r = 0; r < h; ++r) {
            Color32* row = &mImpl->pixels[static_cast<std::size_t>(ay + h - 1 - r) * mWidth + ax];
            for (int c = 0; c < w; ++c) row[c].a = mImpl->bitmap[static_cast<std::size_t>(r) * w + c];
        }
        g.inAtlas = true;
        g.rect = Rect{static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(w), static_cast<float>(h)};
        mDirty = true;
    }
    return mImpl->glyphs[cp] = g;
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t cp) {
    auto it = mImpl->glyphs.find(cp);
    if (it != mImpl->glyphs.end()) return it->second;
    return Rasterise(cp);
}

float FontAtlas::Kerning(char32_t left, char32_t right) const {
    if (!mImpl->valid) return 0.0f;
    auto indexOf = [this](char32_t cp) {
        auto it = mImpl->glyphs.find(cp);
        return it != mImpl->glyphs.end() ? it->second.index : stbtt_FindGlyphIndex(&mImpl->info, static_cast<int>(cp));
    };
    int a = indexOf(left), b = indexOf(right);
    return a && b ? stbtt_GetGlyphKernAdvance(&mImpl->info, a, b) * mScale : 0.0f;
}

const std::shared_ptr<Texture>& FontAtlas::GetTexture() {
    if (mDirty) {
        mTexture->SetPixels32(mImpl->pixels);
        mTexture->Apply();
        mDirty = false;
    }
    return mTexture;
}

} // namespace hearth::engine
