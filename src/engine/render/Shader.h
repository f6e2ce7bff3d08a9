#pragma once
// Shaders by name, as materials name them:
//   "Unlit/Texture"     _MainTex; opaque
//   "Unlit/Hotspot"     _MainTex, _Color; alpha-blended (hotspots of tours)
//   "Unlit/Color"       _Color; opaque, but blended (after the opaque queue) while the colour's
//                       alpha is below 1, as a gazed button's tint is
//   "Unlit/Transparent" _MainTex, _Color; alpha-blended
//   "Unlit/Text"        _MainTex (the glyph atlas), _Color; alpha-blended (3D text meshes)
//   "UI/Default"        _MainTex, _Color; alpha-blended, no depth (2D canvas)
//   "Unlit/ScreenFade"  _Color; alpha-blended, drawn over everything (fade overlay)
// A shader's property list is data and works headless; GL programs are compiled on first use.
//
// Threads: main thread only. Shaders are process-wide and never freed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace vr360 {

namespace RenderQueue {
inline constexpr int kGeometry = 2000;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace RenderQueue

class Shader {
public:
    // The shader of that name; none for an unknown name.
    static const Shader* Find(std::string_view name);
    static const std::vector<std::string>& Names();

    const std::string& Name() const { return mName; }
    bool HasProperty(std::string_view property) const;
    bool UsesTexture() const { return mTexture; }
    bool UsesColor() const { return mColor; }
    bool IsBlended() const { return mBlend; }
    bool DepthTest() const { return mDepthTest; }
    int Queue() const { return mQueue; }

    // Renderer: makes the program current and sets the per-draw uniforms. `textureRegion` is the
    // part of the texture the draw shows, (u, v, width, height): the mesh's texture coordinates
    // are mapped into it (Material::GetMainTextureRegion of the eye drawn).
    void Use(const glm::mat4& mvp, const glm::vec4& color,
             const glm::vec4& textureRegion = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)) const;

    Shader(std::string name, bool texture, bool color, bool blend, bool depthTest, int queue)
        : mName(std::move(name)), mTexture(texture), mColor(color), mBlend(blend), mDepthTest(depthTest), mQueue(queue) {}

private:
    void Compile() const;
    std::string mName;
    bool mTexture, mColor, mBlend, mDepthTest;
    int mQueue;
    mutable std::uint32_t mProgram = 0;
    mutable std::uint64_t mGeneration = 0;
    mutable int mMvpLocation = -1, mColorLocation = -1, mTextureLocation = -1, mRegionLocation = -1;
};

}  // namespace vr360
