/*
 * Holds the fixed set of built-in shaders and puts one into use for drawing. The table is built on
 * first lookup and lasts until the program ends, so the pointers it hands out stay valid. Lookup
 * does no GL work: a program is built when it is first used with a live context, and again when
 * the context it belonged to has been replaced. The shaders share one vertex stage and take one of
 * two fragment stages, depending on whether they sample a texture.
 */
#include "engine/render/Shader.h"

#include <map>
#include <memory>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GpuContext.h"

namespace vr360 {
namespace {

// uTexRegion is an offset in xy and a size in zw: with (0.5, 0, 0.5, 1), a u of 0 becomes 0.5 and
// a u of 1 stays 1, which selects the right half.
constexpr const char* kVertexSource = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
uniform vec4 uTexRegion;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = uTexRegion.xy + aUv * uTexRegion.zw;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";

constexpr const char* kTexturedFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = texture(uMainTex, vUv) * uColor * vColor; }
)";

constexpr const char* kColorFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor * vColor; }
)";

struct Registry {
    std::map<std::string, std::unique_ptr<Shader>, std::less<>> byName;
    std::vector<std::string> names;
    void Add(std::string name, bool texture, bool color, bool blend, bool depthTest, int queue) {
        // A repeated name would be listed twice here, while emplace would keep the first shader.
        names.push_back(name);
        byName.emplace(name, std::make_unique<Shader>(name, texture, color, blend, depthTest, queue));
    }
};

Registry& Shaders() {
    static Registry registry = [] {
        Registry r;
        r.Add("Unlit/Texture", true, false, false, true, RenderQueue::kGeometry);
        r.Add("Unlit/Hotspot", true, true, true, true, RenderQueue::kTransparent);
        r.Add("Unlit/Color", false, true, false, true, RenderQueue::kGeometry);
        r.Add("Unlit/Transparent", true, true, true, true, RenderQueue::kTransparent);
        r.Add("Unlit/Text", true, true, true, true, RenderQueue::kTransparent);
        r.Add("UI/Default", true, true, true, false, RenderQueue::kOverlay);
        r.Add("Unlit/ScreenFade", false, true, true, false, RenderQueue::kOverlay);
        return r;
    }();
    return registry;
}

}  // namespace

const Shader* Shader::Find(std::string_view name) {
    auto& shaders = Shaders().byName;
    auto it = shaders.find(name);
    return it == shaders.end() ? nullptr : it->second.get();
}

const std::vector<std::string>& Shader::Names() { return Shaders().names; }

bool Shader::HasProperty(std::string_view property) const {
    return (property == "_MainTex" && mTexture) || (property == "_Color" && mColor);
}

void Shader::Compile() const {
    const GLuint program = BuildGlProgram(mName, kVertexSource, mTexture ? kTexturedFragment : kColorFragment);
    mProgram = program;
    // Use checks this generation to tell whether the program still belongs to the live context.
    mGeneration = GpuContext::Generation();
    mMvpLocation = glGetUniformLocation(program, "uMvp");
    mColorLocation = glGetUniformLocation(program, "uColor");
    mTextureLocation = glGetUniformLocation(program, "uMainTex");
    mRegionLocation = glGetUniformLocation(program, "uTexRegion");
}

void Shader::Use(const glm::mat4& mvp, const glm::vec4& color, const glm::vec4& textureRegion) const {
    if (!GpuContext::IsAlive()) return;
    if (!GpuContext::Owns(mGeneration)) Compile();
    glUseProgram(mProgram);
    glUniformMatrix4fv(mMvpLocation, 1, GL_FALSE, glm::value_ptr(mvp));
    // Set even where HasProperty denies _Color, because both fragment stages multiply by uColor.
    glUniform4fv(mColorLocation, 1, glm::value_ptr(color));
    // The colour-only program has no uMainTex, so its location is -1. Otherwise the sampler reads
    // texture unit 0, where the texture has to be bound.
    if (mTextureLocation >= 0) glUniform1i(mTextureLocation, 0);
    if (mRegionLocation >= 0) glUniform4fv(mRegionLocation, 1, glm::value_ptr(textureRegion));
}

}  // namespace vr360
