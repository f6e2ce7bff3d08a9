#pragma once
// Text layout shared by 3D text meshes and UI texts: lines broken at "\n", each as wide as the
// sum of its characters' advances (the measure WrapTextMesh uses), aligned within the block,
// and the block placed about an anchor point.
//
// Units are font pixels; y grows upwards. Characters that no installed font has take no room.
//
// Threads: main thread only (glyphs come from the font's atlas).

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/text/Font.h"
#include "engine/render/Mesh.h"

namespace vr360 {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    int fontSize = Font::kDefaultSize;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1.0f;
    TextAlignment alignment = TextAlignment::Left;
};

struct TextLayout {
    struct Placed {
        Glyph glyph;
        int line = 0;
        float penX = 0.0f;  // from the line's start
    };
    std::vector<Placed> glyphs;
    std::vector<float> lineWidths;
    float width = 0.0f;   // the widest line
    float height = 0.0f;  // all lines
    float lineHeight = 0.0f;
    float ascender = 0.0f;
};

TextLayout LayoutText(Font& font, const std::u32string& text, const TextStyle& style);

// The block's top-left corner relative to the anchor point, for a block of `size`.
glm::vec2 AnchorOffset(TextAnchor anchor, glm::vec2 size);
TextAlignment AlignmentOf(TextAnchor anchor);

// Appends one quad per visible glyph: positions are `origin` (the block's top-left) plus the
// glyph's place, in font pixels times `scale`, in the xy plane.
void AppendTextQuads(const TextLayout& layout, const TextStyle& style, glm::vec2 origin, float scale,
                     const glm::vec4& color, std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices);

}  // namespace vr360
