/*
 * Turns a string into textured quads in two steps. LayoutText walks the characters once and gives
 * those with a glyph a line and a pen position; AppendTextQuads then turns that result into
 * vertices and indices. Alignment waits for the second step because it needs the widest line.
 * Atlas coordinates stored in a layout match the atlas as it was when the glyphs were fetched, so
 * a caller compares Font::AtlasVersion() before and after the layout.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>

namespace vr360 {

TextLayout LayoutText(Font& font, const std::u32string& text, const TextStyle& style) {
    TextLayout layout;
    layout.lineHeight = font.LineHeight(style.fontSize, style.fontStyle) * style.lineSpacing;
    layout.ascender = font.Ascender(style.fontSize, style.fontStyle);
    int line = 0;
    float pen = 0.0f;
    // The first line exists before any character is read, so empty text still has one line of
    // width 0 and max_element below has an element to find. A trailing "\n" counts too: "ab\n" is
    // two lines high.
    layout.lineWidths.push_back(0.0f);
    for (char32_t c : text) {
        if (c == U'\n') {
            ++line;
            pen = 0.0f;
            layout.lineWidths.push_back(0.0f);
            continue;
        }
        const Glyph* glyph = font.GetGlyph(c, style.fontSize, style.fontStyle);
        if (!glyph) continue;
        layout.glyphs.push_back({*glyph, line, pen});
        pen += glyph->advance;
        layout.lineWidths[static_cast<std::size_t>(line)] = pen;
    }
    layout.width = *std::max_element(layout.lineWidths.begin(), layout.lineWidths.end());
    layout.height = layout.lineHeight * static_cast<float>(layout.lineWidths.size());
    return layout;
}

// The enum's order is a 3 by 3 grid read row by row, so reordering TextAnchor breaks this.
// MiddleRight is 5, column 2 and row 1: a 200 by 40 block gets (-200, 20).
glm::vec2 AnchorOffset(TextAnchor anchor, glm::vec2 size) {
    const int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;
    return {-size.x * 0.5f * static_cast<float>(column), size.y * 0.5f * static_cast<float>(row)};
}

TextAlignment AlignmentOf(TextAnchor anchor) { return static_cast<TextAlignment>(static_cast<int>(anchor) % 3); }

void AppendTextQuads(const TextLayout& layout, const TextStyle& style, glm::vec2 origin, float scale,
                     const glm::vec4& color, std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices) {
    for (const TextLayout::Placed& placed : layout.glyphs) {
        const Glyph& g = placed.glyph;
        if (g.width == 0 || g.height == 0) continue;
        const float lineWidth = layout.lineWidths[static_cast<std::size_t>(placed.line)];
        float start = 0.0f;
        if (style.alignment == TextAlignment::Center) start = (layout.width - lineWidth) * 0.5f;
        if (style.alignment == TextAlignment::Right) start = layout.width - lineWidth;
        const float baseline = -(layout.ascender + layout.lineHeight * static_cast<float>(placed.line));
        const float x0 = start + placed.penX + static_cast<float>(g.bearingX);
        const float y0 = baseline + static_cast<float>(g.bearingY);
        const float x1 = x0 + static_cast<float>(g.width), y1 = y0 - static_cast<float>(g.height);
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back({{origin.x + x0 * scale, origin.y + y0 * scale, 0}, {g.u0, g.v0}, color});
        vertices.push_back({{origin.x + x1 * scale, origin.y + y0 * scale, 0}, {g.u1, g.v0}, color});
        vertices.push_back({{origin.x + x0 * scale, origin.y + y1 * scale, 0}, {g.u0, g.v1}, color});
        vertices.push_back({{origin.x + x1 * scale, origin.y + y1 * scale, 0}, {g.u1, g.v1}, color});
        indices.insert(indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
    }
}

}  // namespace vr360
