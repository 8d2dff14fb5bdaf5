#include "engine/TextGenerator.h"

#include <cmath>

namespace hearth::engine {
namespace {

struct Char {
    char32_t cp;
    FontAtlas::Glyph glyph;
    float x = 0;  // pen position in its line, atlas pixels
    int line = 0;
};

struct Line {
    std::size_t begin = 0, end = 0;  // indices into the characters
    float width = 0;                 // trailing spaces not counted
};

bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

}  // namespace

void TextGenerator::Populate(std::string_view utf8, const TextSettings& s, FontAtlas& atlas,
                             std::vector<UIVertex>& out) {
    if (utf8.empty() || !(s.fontSize > 0)) return;
    const float perUnit = atlas.PixelSize() / s.fontSize;  // atlas pixels per canvas unit
    const float width = s.rect.width * perUnit, height = s.rect.height * perUnit;

    // Characters, shaped a paragraph (the text between line breaks) at a time; a break is the
    // last character of its line, drawn as an empty quad so that mesh effects can count each
    // line's quads from the string.
    static thread_local std::vector<Char> chars;
    static thread_local std::vector<Line> lines;
    static thread_local std::u32string paragraph;
    static thread_local std::vector<FontAtlas::Glyph> shaped;
    chars.clear();
    lines.clear();
    Line line;
    float pen = 0;
    std::size_t lastSpace = SIZE_MAX;  // a wrap may break after it
    auto endLine = [&](std::size_t end) {
        line.end = end;
        lines.push_back(line);
        line = Line{end, end, 0};
        pen = 0;
        lastSpace = SIZE_MAX;
    };
    auto addParagraph = [&] {
        atlas.Shape(paragraph, shaped);
        for (std::size_t p = 0; p < paragraph.size(); ++p) {
            const char32_t cp = paragraph[p];
            const FontAtlas::Glyph& g = shaped[p];
            float x = pen;
            // Wrap before a character that would pass the right edge, never inside a cluster.
            if (s.wrap && !IsSpace(cp) && !g.joinsPrevious && x + g.advance > width && chars.size() > line.begin) {
                if (lastSpace != SIZE_MAX) {
                    // Break after the last space: the word moves down whole.
                    std::size_t from = lastSpace + 1;
                    endLine(from);
                    for (std::size_t k = from; k < chars.size(); ++k) {
                        chars[k].x = pen;
                        chars[k].line = static_cast<int>(lines.size());
                        pen += chars[k].glyph.advance;
                    }
                } else {
                    endLine(chars.size());
                }
                x = pen;
            }
            if (IsSpace(cp)) lastSpace = chars.size();
            chars.push_back({cp, g, x, static_cast<int>(lines.size())});
            pen = x + g.advance;
        }
        paragraph.clear();
    };
    paragraph.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = DecodeUtf8(utf8, i);
        if (cp == '\r') continue;
        if (cp == '\n') {
            addParagraph();
            chars.push_back({cp, FontAtlas::Glyph{}, pen, static_cast<int>(lines.size())});
            endLine(chars.size());
            continue;
        }
        paragraph.push_back(cp);
    }
    addParagraph();
    endLine(chars.size());
    for (Line& l : lines) {
        for (std::size_t k = l.begin; k < l.end; ++k)
            if (!IsSpace(chars[k].cp) && chars[k].cp != '\n')
                l.width = std::max(l.width, chars[k].x + chars[k].glyph.advance);
    }

    // Lines that fit the height; the block placed by the vertical alignment.
    const float lineHeight = atlas.LineHeight();
    int fit = lineHeight > 0 ? static_cast<int>(std::floor(height / lineHeight + 1e-4f)) : 0;
    int visible = std::min(fit, static_cast<int>(lines.size()));
    float block = visible * lineHeight;
    int row = static_cast<int>(s.alignment) / 3, column = static_cast<int>(s.alignment) % 3;
    float top = row == 0 ? height : row == 1 ? (height + block) * 0.5f : block;

    const float atlasW = static_cast<float>(atlas.Width()), atlasH = static_cast<float>(atlas.Height());
    const float toUnits = 1.0f / perUnit;
    auto at = [&](float px, float py, float u, float v) {
        UIVertex vert;
        vert.position = {s.rect.x + px * toUnits, s.rect.y + py * toUnits, 0.0f};
        vert.color = s.color;
        vert.uv = {u, v};
        return vert;
    };
    out.reserve(out.size() + chars.size() * 6);
    for (const Char& c : chars) {
        const Line& l = lines[c.line];
        float left = column == 0 ? 0.0f : column == 1 ? (width - l.width) * 0.5f : width - l.width;
        float penX = std::round(left + c.x);
        float baseline = std::round(top - atlas.Ascent() - c.line * lineHeight);
        const FontAtlas::Glyph& g = c.glyph;
        if (c.line >= visible || !g.inAtlas) {
            UIVertex empty = at(penX, baseline, 0.0f, 0.0f);
            out.insert(out.end(), 6, empty);
            continue;
        }
        float u0 = g.rect.x / atlasW, u1 = g.rect.XMax() / atlasW;
        float v0 = g.rect.y / atlasH, v1 = g.rect.YMax() / atlasH;
        UIVertex ll = at(penX + g.left, baseline + g.bottom, u0, v0);
        UIVertex ul = at(penX + g.left, baseline + g.top, u0, v1);
        UIVertex ur = at(penX + g.right, baseline + g.top, u1, v1);
        UIVertex lr = at(penX + g.right, baseline + g.bottom, u1, v0);
        out.insert(out.end(), {ul, ur, lr, lr, ll, ul});
    }
}

}  // namespace hearth::engine
