/*
 * Keeps a text's settings and turns them into a mesh on demand. Setters store a value and mark the
 * mesh dirty; GetDrawMesh, which GetPixelSize also goes through, rebuilds when it is dirty or the
 * font's atlas version has moved. Rebuild decodes the UTF-8, lays it out and writes the quads. A
 * copy starts dirty with an empty mesh of its own, so its first use builds it.
 */
#include "engine/text/TextMesh.h"

#include <algorithm>

#include "engine/text/Utf8.h"

namespace vr360 {

TextMesh::TextMesh() : mFont(Font::Default()), mMesh(std::make_shared<Mesh>()) {
    auto material = Material::Create("Unlit/Text");
    material->SetMainTexture(mFont->Atlas());
    SetSharedMaterial(std::move(material));
}

// The copy draws its own mesh (text differs per instance) with the shared text material.
TextMesh::TextMesh(const TextMesh& other)
    : TextHolder(other),
      Drawable(other),
      mText(other.mText),
      mFontSize(other.mFontSize),
      mStyle(other.mStyle),
      mCharacterSize(other.mCharacterSize),
      mLineSpacing(other.mLineSpacing),
      mAnchor(other.mAnchor),
      mAlignment(other.mAlignment),
      mMinBlockWidth(other.mMinBlockWidth),
      mColor(other.mColor),
      mFont(other.mFont),
      mMesh(std::make_shared<Mesh>()) {}

void TextMesh::SetText(std::string text) {
    if (text == mText) return;
    mText = std::move(text);
    mDirty = true;
}
void TextMesh::SetFontSize(int size) { mFontSize = size; mDirty = true; }
void TextMesh::SetFontStyle(FontStyle style) { mStyle = style; mDirty = true; }
void TextMesh::SetCharacterSize(float size) { mCharacterSize = size; mDirty = true; }
void TextMesh::SetLineSpacing(float spacing) { mLineSpacing = spacing; mDirty = true; }
void TextMesh::SetAnchor(TextAnchor anchor) { mAnchor = anchor; mDirty = true; }
void TextMesh::SetMinBlockWidth(float units) {
    mMinBlockWidth = units;
    mDirty = true;
}
void TextMesh::SetAlignment(TextAlignment alignment) { mAlignment = alignment; mDirty = true; }
void TextMesh::SetColor(const glm::vec4& color) { mColor = color; mDirty = true; }

void TextMesh::SetFont(FontPtr font) {
    // A null font selects the default one, so mFont can be dereferenced without a check elsewhere.
    mFont = font ? std::move(font) : Font::Default();
    if (const MaterialPtr& material = GetSharedMaterial()) {
        if (material->GetMainTexture() != mFont->Atlas()) GetMaterial()->SetMainTexture(mFont->Atlas());
    }
    mDirty = true;
}

Mesh* TextMesh::GetDrawMesh() {
    if (mDirty || mBuiltAtlasVersion != mFont->AtlasVersion()) Rebuild();
    return mMesh.get();
}

glm::vec2 TextMesh::GetPixelSize() {
    // Brings the layout up to date first, so the size reflects setters called since the last draw.
    GetDrawMesh();
    return mPixelSize;
}

void TextMesh::Rebuild() {
    TextStyle style;
    style.fontSize = EffectiveFontSize();
    style.fontStyle = mStyle;
    style.lineSpacing = mLineSpacing;
    style.alignment = mAlignment;
    const std::u32string text = Utf8::Decode(mText);
    std::uint64_t version = mFont->AtlasVersion();
    TextLayout layout = LayoutText(*mFont, text, style);
    // Glyphs added while laying out may have filled and cleared the atlas: lay out once more.
    if (version != mFont->AtlasVersion()) {
        version = mFont->AtlasVersion();
        layout = LayoutText(*mFont, text, style);
    }
    const float scale = mCharacterSize * kUnitsPerPixel;
    // The minimum is in world units and the layout in pixels: with character size 0.1 the scale is
    // 0.01, so a minimum of 3 units becomes 300 pixels. The test also avoids dividing by zero.
    // Widening comes before the anchor offset, which depends on the block's width.
    if (scale > 0.0f) layout.width = std::max(layout.width, mMinBlockWidth / scale);
    mPixelSize = {layout.width, layout.height};
    mMesh->vertices.clear();
    mMesh->indices.clear();
    AppendTextQuads(layout, style, AnchorOffset(mAnchor, mPixelSize) * scale, scale, mColor, mMesh->vertices,
                    mMesh->indices);
    mMesh->MarkChanged();
    mDirty = false;
    // Stores the version read before the layout that was kept. If that layout moved it again, say
    // from 6 to 7, the stored 6 differs and the next GetDrawMesh rebuilds.
    mBuiltAtlasVersion = version;
}

}  // namespace vr360
