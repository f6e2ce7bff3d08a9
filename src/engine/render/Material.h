#pragma once
// Material: a shader by name (see Shader.h) with its properties: the texture slot "_MainTex"
// and the colour "_Color". A material whose shader lacks a property says so (HasProperty);
// setting it anyway is kept but has no effect on drawing.
//
// Ownership: materials are shared (shared_ptr). A renderer draws its shared material until code
// asks for its own copy (Renderer::GetMaterial), so a tint stays on one object.
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/render/Eye.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace vr360 {

using Color = glm::vec4;

class Material;
using MaterialPtr = std::shared_ptr<Material>;

class Material {
public:
    // An unknown shader name is logged and gives "Unlit/Color".
    explicit Material(std::string_view shaderName);
    static MaterialPtr Create(std::string_view shaderName) { return std::make_shared<Material>(shaderName); }
    // A new material with the same shader and properties.
    MaterialPtr Clone() const { return std::make_shared<Material>(*this); }
    Material(const Material&) = default;

    const Shader& GetShader() const { return *mShader; }
    void SetShader(std::string_view shaderName);
    bool HasProperty(std::string_view property) const { return mShader->HasProperty(property); }

    void SetTexture(std::string_view property, TexturePtr texture);
    TexturePtr GetTexture(std::string_view property) const;
    void SetColor(std::string_view property, const Color& color);
    // White when the property was never set.
    Color GetColor(std::string_view property) const;

    // "_MainTex" and "_Color".
    TexturePtr GetMainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(TexturePtr texture) { SetTexture("_MainTex", std::move(texture)); }
    Color GetColor() const { return GetColor("_Color"); }
    void SetColor(const Color& color) { SetColor("_Color", color); }

    // The part of "_MainTex" that `eye` sees, as (u, v, width, height) in texture coordinates:
    // the whole texture for every eye unless set. A stereo picture holds both eyes' pictures in
    // one texture; each eye's region picks its own.
    glm::vec4 GetMainTextureRegion(Eye eye) const { return mRegions[static_cast<int>(eye)]; }
    void SetMainTextureRegion(Eye eye, const glm::vec4& region);

    int GetRenderQueue() const { return mRenderQueue >= 0 ? mRenderQueue : mShader->Queue(); }
    void SetRenderQueue(int queue) {
        mRenderQueue = queue;
        ++mVersion;
    }

    std::string name;

    // Moves on with every change of shader, texture, colour, region or queue (a window redraws then).
    std::uint64_t Version() const { return mVersion; }

private:
    static constexpr glm::vec4 kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
    const Shader* mShader;
    std::map<std::string, TexturePtr, std::less<>> mTextures;
    std::map<std::string, Color, std::less<>> mColors;
    std::array<glm::vec4, 3> mRegions{kWholeTexture, kWholeTexture, kWholeTexture};  // by Eye
    int mRenderQueue = -1;
    std::uint64_t mVersion = 1;
};

}  // namespace vr360
