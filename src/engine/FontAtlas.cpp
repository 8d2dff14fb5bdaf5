#include "engine/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace hearth::engine {
namespace {
// FreeType and HarfBuzz (and the libraries they pull in) are opened with the first font atlas,
// not by the dynamic loader at start: commands that draw no text never load them.
#define HEARTH_FONT_FUNCTIONS(X)                                                                                       \
    X(freetype, FT_Done_Face)                                                                                          \
    X(freetype, FT_Done_FreeType)                                                                                      \
    X(freetype, FT_Get_Char_Index)                                                                                     \
    X(freetype, FT_Init_FreeType)                                                                                      \
    X(freetype, FT_Load_Glyph)                                                                                         \
    X(freetype, FT_New_Memory_Face)                                                                                    \
    X(freetype, FT_Render_Glyph)                                                                                       \
    X(freetype, FT_Set_Pixel_Sizes)                                                                                    \
    X(harfbuzz, hb_buffer_add_utf32)                                                                                   \
    X(harfbuzz, hb_buffer_clear_contents)                                                                              \
    X(harfbuzz, hb_buffer_create)                                                                                      \
    X(harfbuzz, hb_buffer_destroy)                                                                                     \
    X(harfbuzz, hb_buffer_get_glyph_infos)                                                                             \
    X(harfbuzz, hb_buffer_get_glyph_positions)                                                                         \
    X(harfbuzz, hb_buffer_set_cluster_level)                                                                           \
    X(harfbuzz, hb_buffer_set_direction)                                                                               \
    X(harfbuzz, hb_buffer_set_language)                                                                                \
    X(harfbuzz, hb_buffer_set_script)                                                                                  \
    X(harfbuzz, hb_feature_from_string)                                                                                \
    X(harfbuzz, hb_font_destroy)                                                                                       \
    X(harfbuzz, hb_ft_font_create_referenced)                                                                          \
    X(harfbuzz, hb_language_get_default)                                                                               \
    X(harfbuzz, hb_shape)                                                                                              \
    X(harfbuzz, hb_unicode_funcs_get_default)                                                                          \
    X(harfbuzz, hb_unicode_general_category)                                                                           \
    X(harfbuzz, hb_unicode_script)

struct FontLibraries {
#define HEARTH_FONT_POINTER(lib, name) decltype(&::name) name = nullptr;
    HEARTH_FONT_FUNCTIONS(HEARTH_FONT_POINTER)
#undef HEARTH_FONT_POINTER
    std::string error;  // empty once both libraries and every function are there
};

const FontLibraries& Fonts() {
    static const FontLibraries loaded = [] {
        static SharedLibrary freetype({"libfreetype.so.6", "libfreetype.so"});
        static SharedLibrary harfbuzz({"libharfbuzz.so.0", "libharfbuzz.so"});
        FontLibraries f;
#define HEARTH_FONT_RESOLVE(lib, name) f.name = reinterpret_cast<decltype(f.name)>(lib.Symbol(#name));
        HEARTH_FONT_FUNCTIONS(HEARTH_FONT_RESOLVE)
#undef HEARTH_FONT_RESOLVE
        f.error = freetype.Error().empty() ? harfbuzz.Error() : freetype.Error();
        return f;
    }();
    return loaded;
}

constexpr int PAD = 1;  // empty texels between glyphs, so neighbours never bleed in
constexpr char32_t REPLACEMENT = 0xFFFD;
// Rendering: light hinting moves outlines vertically only, so the shaper's unhinted advances
// still match what is drawn. Colour and embedded bitmaps are not drawn (coverage only).
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;

bool IsWeak(hb_script_t s) { return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN; }

bool IsMark(hb_unicode_general_category_t c) {
    return c == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || c == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           c == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

}  // namespace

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

// An image in the atlas: a glyph, or several composed for one character.
struct Image {
    bool inAtlas = false;
    Rect rect;
    int left = 0, bottom = 0, right = 0, top = 0;  // around its origin, pixels
};

namespace {

// One glyph placed for a character: its face, number and offset from the character's pen.
struct Part {
    int face;
    unsigned glyph;
    int dx, dy;  // whole pixels
};

// Renders a glyph with FreeType into the slot's bitmap (8-bit coverage); false when it has none.
bool Render(FT_Face ft, unsigned glyph) {
    if (Fonts().FT_Load_Glyph(ft, glyph, LOAD_FLAGS) != 0) return false;
    if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP && Fonts().FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& b = ft->glyph->bitmap;
    return b.width > 0 && b.rows > 0 && (b.pixel_mode == FT_PIXEL_MODE_GRAY || b.pixel_mode == FT_PIXEL_MODE_MONO);
}

unsigned char Coverage(const FT_Bitmap& b, unsigned x, unsigned y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return row[x];
}

}  // namespace

struct FontAtlas::Impl {
    struct Face {
        FallbackFont entry;
        std::string_view bytes;  // as the atlas was made: a change means the font was unloaded
        FT_Face ft = nullptr;
        hb_font_t* hb = nullptr;
        bool tried = false;  // opened, or failed once (not tried again)
    };
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::unordered_map<std::uint64_t, Image> glyphs;  // face << 32 | glyph id
    std::unordered_map<std::string, Image> composed;  // key: the glyphs and their offsets
    std::vector<Color32> pixels;
    hb_buffer_t* buffer = nullptr;
    hb_feature_t features[2]{};
    // Scratch, reused from line to line.
    std::vector<hb_script_t> scripts;
    std::vector<int> faceOf;
    std::vector<unsigned char> canvas;

    ~Impl() {
        if (buffer) Fonts().hb_buffer_destroy(buffer);
        for (Face& f : faces) {
            if (f.hb) Fonts().hb_font_destroy(f.hb);
            if (f.ft) Fonts().FT_Done_Face(f.ft);
        }
        if (library) Fonts().FT_Done_FreeType(library);
    }

    Face* Open(std::size_t i, int pixelSize) {
        Face& f = faces[i];
        if (f.tried) return f.hb ? &f : nullptr;
        f.tried = true;
        if (!library || !f.entry.font || f.bytes.empty()) return nullptr;
        const auto* data = reinterpret_cast<const FT_Byte*>(f.bytes.data());
        if (f.bytes.size() > static_cast<std::size_t>(INT32_MAX) ||
            Fonts().FT_New_Memory_Face(library, data, static_cast<FT_Long>(f.bytes.size()), 0, &f.ft) != 0) {
            f.ft = nullptr;
            Log::Error("font \"" + f.entry.font->GetName() +
                       "\" is not a TrueType font: its texts draw in the default fonts");
            return nullptr;
        }
        if (!FT_IS_SCALABLE(f.ft) || Fonts().FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
            Log::Error("font \"" + f.entry.font->GetName() + "\" has no scalable outlines: its texts draw nothing");
            Fonts().FT_Done_Face(f.ft);
            f.ft = nullptr;
            return nullptr;
        }
        f.hb = Fonts().hb_ft_font_create_referenced(f.ft);
        return &f;
    }

    // One glyph's image, rasterised on first use.
    Image Single(FontAtlas& atlas, int face, unsigned glyph) {
        const std::uint64_t key = (std::uint64_t(static_cast<std::uint32_t>(face)) << 32) | glyph;
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        Image image;
        FT_Face ft = faces[static_cast<std::size_t>(face)].ft;
        if (ft && Render(ft, glyph)) {
            const FT_Bitmap& b = ft->glyph->bitmap;
            const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
            int x = 0, y = 0;
            if (!atlas.Place(w, h, x, y)) return image;  // nothing cached: tried again next time
            // The bitmap's rows run top-down, the atlas's bottom-up.
            for (int r = 0; r < h; ++r) {
                Color32* row = &pixels[static_cast<std::size_t>(y + h - 1 - r) * atlas.mWidth + x];
                for (int c = 0; c < w; ++c) row[c].a = Coverage(b, c, r);
            }
            atlas.mDirty = true;
            image.inAtlas = true;
            image.rect =
                Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
            image.left = ft->glyph->bitmap_left;
            image.right = image.left + w;
            image.top = ft->glyph->bitmap_top;
            image.bottom = image.top - h;
        }
        return glyphs[key] = image;
    }

    // The image of one character: its glyphs at their offsets from its pen, in one atlas block.
    Image Compose(FontAtlas& atlas, const Part* parts, std::size_t count) {
        if (count == 1) {
            // One glyph: its own image, moved by the offset.
            Image image = Single(atlas, parts[0].face, parts[0].glyph);
            image.left += parts[0].dx;
            image.right += parts[0].dx;
            image.top += parts[0].dy;
            image.bottom += parts[0].dy;
            return image;
        }
        std::string key(reinterpret_cast<const char*>(parts), sizeof(Part) * count);
        auto it = composed.find(key);
        if (it != composed.end()) return it->second;
        struct Piece {
            int left, top, w, h;
            std::vector<unsigned char> coverage;
        };
        std::vector<Piece> pieces;
        int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (std::size_t k = 0; k < count; ++k) {
            FT_Face ft = faces[static_cast<std::size_t>(parts[k].face)].ft;
            if (!ft || !Render(ft, parts[k].glyph)) continue;
            const FT_Bitmap& b = ft->glyph->bitmap;
            Piece p{ft->glyph->bitmap_left + parts[k].dx,
                    ft->glyph->bitmap_top + parts[k].dy,
                    static_cast<int>(b.width),
                    static_cast<int>(b.rows),
                    {}};
            p.coverage.resize(static_cast<std::size_t>(p.w) * p.h);
            for (int r = 0; r < p.h; ++r)
                for (int c = 0; c < p.w; ++c) p.coverage[static_cast<std::size_t>(r) * p.w + c] = Coverage(b, c, r);
            minX = std::min(minX, p.left);
            maxX = std::max(maxX, p.left + p.w);
            maxY = std::max(maxY, p.top);
            minY = std::min(minY, p.top - p.h);
            pieces.push_back(std::move(p));
        }
        Image image;
        if (pieces.empty()) return composed[key] = image;
        const int w = maxX - minX, h = maxY - minY;
        canvas.assign(static_cast<std::size_t>(w) * h, 0);  // rows top-down
        for (const Piece& p : pieces)
            for (int r = 0; r < p.h; ++r)
                for (int c = 0; c < p.w; ++c) {
                    unsigned char& dst = canvas[static_cast<std::size_t>(maxY - p.top + r) * w + (p.left - minX + c)];
                    dst = std::max(dst, p.coverage[static_cast<std::size_t>(r) * p.w + c]);
                }
        int x = 0, y = 0;
        if (!atlas.Place(w, h, x, y)) return image;
        for (int r = 0; r < h; ++r) {
            Color32* row = &pixels[static_cast<std::size_t>(y + h - 1 - r) * atlas.mWidth + x];
            for (int c = 0; c < w; ++c) row[c].a = canvas[static_cast<std::size_t>(r) * w + c];
        }
        atlas.mDirty = true;
        image.inAtlas = true;
        image.rect = Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
        image.left = minX;
        image.right = maxX;
        image.top = maxY;
        image.bottom = minY;
        return composed[key] = image;
    }

    bool Serves(std::size_t i, hb_script_t script, char32_t cp, int pixelSize) {
        const auto& allowed = faces[i].entry.scripts;
        if (!allowed.empty() &&
            std::find(allowed.begin(), allowed.end(), static_cast<std::uint32_t>(script)) == allowed.end())
            return false;
        Face* f = Open(i, pixelSize);
        return f && Fonts().FT_Get_Char_Index(f->ft, cp) != 0;
    }
};

FontAtlas::FontAtlas(std::shared_ptr<const Font> font, int pixelSize)
    : FontAtlas(
          [&] {
              std::vector<FallbackFont> chain;
              if (font) chain.push_back({font, {}});
              for (const FallbackFont& f : DefaultFontChain())
                  if (f.font != font) chain.push_back(f);
              return chain;
          }(),
          pixelSize) {}

FontAtlas::FontAtlas(std::vector<FallbackFont> chain, int pixelSize)
    : mImpl(std::make_unique<Impl>()), mPixelSize(std::clamp(pixelSize, 1, MAX_PIXEL_SIZE)) {
    if (!Fonts().error.empty()) {
        Log::Error("Font: " + Fonts().error + "; texts draw nothing");
        return;
    }
    if (Fonts().FT_Init_FreeType(&mImpl->library) != 0) {
        mImpl->library = nullptr;
        Log::Error("Font: FreeType could not start; texts draw nothing");
    }
    for (FallbackFont& f : chain) {
        std::string_view bytes = f.font ? f.font->GetData() : std::string_view();
        mImpl->faces.push_back({std::move(f), bytes});
    }
    mImpl->buffer = Fonts().hb_buffer_create();
    Fonts().hb_feature_from_string("-liga", -1, &mImpl->features[0]);
    Fonts().hb_feature_from_string("-clig", -1, &mImpl->features[1]);

    Impl::Face* first = mImpl->faces.empty() ? nullptr : mImpl->Open(0, mPixelSize);
    if (first) {
        const float scale = static_cast<float>(mPixelSize) / static_cast<float>(first->ft->units_per_EM);
        mAscent = first->ft->ascender * scale;
        mDescent = first->ft->descender * scale;
        mLineHeight = first->ft->height * scale;
    } else {
        mAscent = mPixelSize * 0.8f;
        mDescent = -mPixelSize * 0.2f;
        mLineHeight = static_cast<float>(mPixelSize);
    }
    Resize(MIN_SIZE, MIN_SIZE, false);
}

FontAtlas::~FontAtlas() = default;

const std::shared_ptr<const Font>& FontAtlas::GetFont() const {
    static const std::shared_ptr<const Font> NONE;
    return mImpl->faces.empty() ? NONE : mImpl->faces.front().entry.font;
}

bool FontAtlas::IsCurrent() const {
    for (const Impl::Face& f : mImpl->faces) {
        if (!f.entry.font) continue;
        std::string_view now = f.entry.font->GetData();
        if (now.data() != f.bytes.data() || now.size() != f.bytes.size()) return false;
    }
    return true;
}

std::size_t FontAtlas::FaceCount() const { return mImpl->faces.size(); }

bool FontAtlas::IsFaceLoaded(std::size_t face) const {
    return face < mImpl->faces.size() && mImpl->faces[face].ft != nullptr;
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
        mImpl->composed.clear();
        mShelfX = mShelfY = mShelfHeight = 0;
    }
    mImpl->pixels.swap(next);
    mWidth = width;
    mHeight = height;
    mTexture = Texture::Create(width, height);
    const auto& font = GetFont();
    mTexture->SetName("font atlas " + (font ? font->GetName() : std::string()) + " " + std::to_string(mPixelSize));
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
            const auto& font = GetFont();
            Log::Warn("Font: the atlas of \"" + (font ? font->GetName() : std::string()) + "\" at " +
                      std::to_string(mPixelSize) + " px is full; starting it over");
            Resize(mWidth, mHeight, false);
            restarted = true;
        } else {
            return false;
        }
    }
}

void FontAtlas::Shape(std::u32string_view text, std::vector<Glyph>& out) {
    out.assign(text.size(), Glyph{});
    if (text.empty() || mImpl->faces.empty() || !mImpl->buffer) return;
    Impl& m = *mImpl;
    hb_unicode_funcs_t* unicode = Fonts().hb_unicode_funcs_get_default();

    // Scripts: a weak character (space, punctuation, mark) takes the script of the text around
    // it (the one before, or for a leading one the first strong one after).
    m.scripts.assign(text.size(), HB_SCRIPT_COMMON);
    hb_script_t current = HB_SCRIPT_COMMON;
    for (std::size_t i = 0; i < text.size(); ++i) {
        hb_script_t s = Fonts().hb_unicode_script(unicode, text[i]);
        if (!IsWeak(s)) current = s;
        m.scripts[i] = current;
    }
    for (std::size_t i = text.size(); i-- > 0;) {
        if (!IsWeak(m.scripts[i]))
            current = m.scripts[i];
        else
            m.scripts[i] = current;
    }

    // Faces: a mark or weak character stays with the face of the one before when it has it (a
    // run is shaped in one face); any other takes the first face that serves its script and has
    // it, so a text returns to its own font after a fallback.
    m.faceOf.assign(text.size(), 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        hb_script_t raw = Fonts().hb_unicode_script(unicode, cp);
        bool mark = IsMark(Fonts().hb_unicode_general_category(unicode, cp));
        if (i > 0 && (mark || IsWeak(raw))) {
            int previous = m.faceOf[i - 1];
            Impl::Face& f = m.faces[previous];
            if (f.ft && Fonts().FT_Get_Char_Index(f.ft, cp) != 0) {
                m.faceOf[i] = previous;
                continue;
            }
        }
        int chosen = 0;
        for (std::size_t k = 0; k < m.faces.size(); ++k)
            if (m.Serves(k, m.scripts[i], cp, mPixelSize)) {
                chosen = static_cast<int>(k);
                break;
            }
        m.faceOf[i] = chosen;
    }

    // Runs of one face, shaped in the context of the whole line.
    std::vector<Part> parts;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start + 1;
        while (end < text.size() && m.faceOf[end] == m.faceOf[start] && m.scripts[end] == m.scripts[start]) ++end;
        const int faceIndex = m.faceOf[start];
        Impl::Face* face = m.Open(static_cast<std::size_t>(faceIndex), mPixelSize);
        if (!face) {
            start = end;
            continue;
        }
        hb_buffer_t* buf = m.buffer;
        Fonts().hb_buffer_clear_contents(buf);
        Fonts().hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        static_assert(sizeof(char32_t) == sizeof(std::uint32_t));
        Fonts().hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text.data()),
                                    static_cast<int>(text.size()), static_cast<unsigned>(start),
                                    static_cast<int>(end - start));
        Fonts().hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        Fonts().hb_buffer_set_script(buf, m.scripts[start]);
        Fonts().hb_buffer_set_language(buf, Fonts().hb_language_get_default());
        Fonts().hb_shape(face->hb, buf, m.features, 2);
        unsigned count = 0;
        const hb_glyph_info_t* info = Fonts().hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = Fonts().hb_buffer_get_glyph_positions(buf, &count);

        // Clusters in order: [cluster, next cluster) are its characters.
        for (unsigned g = 0; g < count;) {
            const unsigned cluster = info[g].cluster;
            unsigned gEnd = g;
            while (gEnd < count && info[gEnd].cluster == cluster) ++gEnd;
            const std::size_t cEnd = gEnd < count ? info[gEnd].cluster : end;
            const std::size_t chars = cEnd > cluster ? cEnd - cluster : 1;
            const bool oneForOne = gEnd - g == chars;
            float pen = 0;  // from the cluster's first character, pixels
            parts.clear();
            for (unsigned k = g; k < gEnd; ++k) {
                Part p{faceIndex, info[k].codepoint, static_cast<int>(std::lround(pen + pos[k].x_offset / 64.0f)),
                       static_cast<int>(std::lround(pos[k].y_offset / 64.0f))};
                float advance = pos[k].x_advance / 64.0f;
                if (oneForOne) {
                    Glyph& c = out[cluster + (k - g)];
                    c.face = faceIndex;
                    c.advance = advance;
                    p.dx = static_cast<int>(std::lround(pos[k].x_offset / 64.0f));
                    Image image = m.Compose(*this, &p, 1);
                    c.inAtlas = image.inAtlas;
                    c.rect = image.rect;
                    c.left = static_cast<float>(image.left);
                    c.right = static_cast<float>(image.right);
                    c.bottom = static_cast<float>(image.bottom);
                    c.top = static_cast<float>(image.top);
                } else {
                    parts.push_back(p);
                }
                pen += advance;
            }
            if (!oneForOne) {
                Glyph& c = out[cluster];
                c.face = faceIndex;
                c.advance = pen;
                Image image = m.Compose(*this, parts.data(), parts.size());
                c.inAtlas = image.inAtlas;
                c.rect = image.rect;
                c.left = static_cast<float>(image.left);
                c.right = static_cast<float>(image.right);
                c.bottom = static_cast<float>(image.bottom);
                c.top = static_cast<float>(image.top);
                for (std::size_t k = cluster + 1; k < cEnd && k < end; ++k) {
                    out[k].face = faceIndex;
                    out[k].joinsPrevious = true;
                }
            }
            g = gEnd;
        }
        start = end;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsMark(Fonts().hb_unicode_general_category(unicode, text[i]))) out[i].joinsPrevious = true;
}

const std::shared_ptr<Texture>& FontAtlas::GetTexture() {
    if (mDirty) {
        mTexture->SetPixels32(mImpl->pixels);
        mTexture->Apply();
        mDirty = false;
    }
    return mTexture;
}

}  // namespace hearth::engine
