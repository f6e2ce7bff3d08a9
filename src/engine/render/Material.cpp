/*
 * Looks up shaders by name and keeps a material's properties in maps keyed by property name. Each
 * setter here raises the version, even when the new value equals the old one.
 */
#include "engine/render/Material.h"

#include "engine/Log.h"

namespace vr360 {
namespace {
// Material dereferences the result without a test, so "Unlit/Color" has to be registered.
const Shader* FindOrFallback(std::string_view shaderName) {
    if (const Shader* shader = Shader::Find(shaderName)) return shader;
    Log::Info("Material: no shader named \"" + std::string(shaderName) + "\"; using Unlit/Color");
    return Shader::Find("Unlit/Color");
}
}  // namespace

Material::Material(std::string_view shaderName) : mShader(FindOrFallback(shaderName)) {}

void Material::SetShader(std::string_view shaderName) {
    mShader = FindOrFallback(shaderName);
    ++mVersion;
}

void Material::SetTexture(std::string_view property, TexturePtr texture) {
    mTextures[std::string(property)] = std::move(texture);
    ++mVersion;
}

// A texture set to null reads the same as one never set.
TexturePtr Material::GetTexture(std::string_view property) const {
    auto it = mTextures.find(property);
    return it == mTextures.end() ? nullptr : it->second;
}

void Material::SetColor(std::string_view property, const Color& color) {
    mColors[std::string(property)] = color;
    ++mVersion;
}

void Material::SetMainTextureRegion(Eye eye, const glm::vec4& region) {
    // The eye's value is the index, so it must stay within 0 to 2.
    mRegions[static_cast<int>(eye)] = region;
    ++mVersion;
}

Color Material::GetColor(std::string_view property) const {
    auto it = mColors.find(property);
    return it == mColors.end() ? Color(1.0f) : it->second;
}

}  // namespace vr360
