#pragma once
// TextMesh: text drawn in the 3D scene, in its object's xy plane facing -z (readable from a
// camera in front of it). Its size: one font pixel is `characterSize` × kUnitsPerPixel world
// units, so a font size of 100 with characterSize 0.1 makes lines about one unit high.
//
// The text is UTF-8, "\n" breaks lines; `anchor` says which point of the block sits at the
// object's origin, `alignment` how lines align within the block. The block is as wide as its
// longest line, or `minBlockWidth` world units when that is wider: a short text anchored at a
// fixed point (a left edge) then stays centred on the block whatever its length. The font's advances
// (GetFont()->GetCharacterInfo at GetFontSize() and GetFontStyle()) are the widths it lays out.
//
// It is a Drawable, so the render system draws it and tells it of visibility like any renderer,
// with the font's atlas as its material's texture.
//
// Threads: main thread only. A component, owned by its scene object.

#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/render/Renderer.h"
#include "engine/text/TextLayout.h"
#include "engine/scene/TextHolder.h"

namespace vr360 {

class TextMesh : public TextHolder, public Drawable {
    VR360_CLONEABLE(TextMesh)
public:
    Component& AsComponent() override { return *this; }
    static constexpr float kUnitsPerPixel = 0.1f;

    TextMesh();
    TextMesh(const TextMesh& other);

    const std::string& GetText() const override { return mText; }
    void SetText(std::string text) override;

    // 0 means the font's default size.
    int GetFontSize() const { return mFontSize; }
    void SetFontSize(int size);
    int EffectiveFontSize() const { return mFontSize > 0 ? mFontSize : Font::kDefaultSize; }
    FontStyle GetFontStyle() const { return mStyle; }
    void SetFontStyle(FontStyle style);
    float GetCharacterSize() const { return mCharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return mLineSpacing; }
    void SetLineSpacing(float spacing);
    TextAnchor GetAnchor() const { return mAnchor; }
    void SetAnchor(TextAnchor anchor);
    TextAlignment GetAlignment() const { return mAlignment; }
    void SetAlignment(TextAlignment alignment);
    float GetMinBlockWidth() const { return mMinBlockWidth; }
    void SetMinBlockWidth(float units);
    const glm::vec4& GetColor() const { return mColor; }
    void SetColor(const glm::vec4& color);
    const FontPtr& GetFont() const { return mFont; }
    void SetFont(FontPtr font);

    Mesh* GetDrawMesh() override;
    // The laid-out block's size in font pixels (before characterSize).
    glm::vec2 GetPixelSize();

private:
    void Rebuild();
    std::string mText;
    int mFontSize = 0;
    FontStyle mStyle = FontStyle::Normal;
    float mCharacterSize = 1.0f;
    float mLineSpacing = 1.0f;
    TextAnchor mAnchor = TextAnchor::UpperLeft;
    TextAlignment mAlignment = TextAlignment::Left;
    float mMinBlockWidth = 0.0f;
    glm::vec4 mColor{1.0f};
    FontPtr mFont;
    MeshPtr mMesh;
    glm::vec2 mPixelSize{0.0f};
    bool mDirty = true;
    std::uint64_t mBuiltAtlasVersion = 0;
};

}  // namespace vr360
