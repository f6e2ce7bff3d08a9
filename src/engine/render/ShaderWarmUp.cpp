#include "engine/render/ShaderWarmUp.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>

#include "engine/render/DrawState.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace vr360 {
namespace {

// What makes a software rasteriser's shader variant, as far as the engine varies it.
struct Combination {
    // The state's queue is left out of the key: it affects the order of drawing, not which variant
    // is needed.
    DrawState state;
    bool textured = false;
    bool mipmaps = false;
    bool repeat = false;
    auto Key() const {
        return std::make_tuple(state.shader, state.blended, state.depthPrepass, textured, mipmaps, repeat);
    }
    bool operator<(const Combination& other) const { return Key() < other.Key(); }
};

// One small quad with the vertex layout of every mesh, kept for the process (like shaders).
Mesh& StandIn() {
    // Static, so repeated warm-ups reuse the same quad.
    static const std::shared_ptr<Mesh> quad = Mesh::CreateQuad(1.0f, 1.0f);
    return *quad;
}

std::vector<Drawable*> AllDrawables(const Scene& scene) {
    // The true includes inactive objects. Templates are walked separately below.
    std::vector<Drawable*> found = scene.FindComponents<Drawable>(true);
    for (const auto& root : scene.Templates()) {
        for (Drawable* d : root->GetComponentsInChildren<Drawable>(true)) found.push_back(d);
    }
    return found;
}

}  // namespace

WarmUpCount WarmUpScene(const Scene& scene) {
    WarmUpCount count;
    if (!GpuContext::IsAlive()) return count;
    std::set<Combination> combinations;
    std::vector<std::pair<Combination, TexturePtr>> toDraw;
    std::set<Mesh*> meshes;
    for (Drawable* drawable : AllDrawables(scene)) {
        // The shared material is read because GetMaterial would give every drawable visited its
        // own copy.
        const MaterialPtr& material = drawable->GetSharedMaterial();
        if (!material) continue;
        // The insert lets a mesh shared by several drawables be tried only once, and the count
        // rises only when Upload reports true.
        if (Mesh* mesh = drawable->GetDrawMesh(); mesh && meshes.insert(mesh).second && mesh->Upload()) {
            ++count.meshes;
        }
        Combination c;
        c.state = DrawState::For(*material);
        TexturePtr texture;
        // Without a texture the three flags stay false, so two "Unlit/Color" materials in the same
        // state make one combination.
        if (c.state.shader->UsesTexture()) {
            texture = material->GetMainTexture();
            if (!texture) texture = Texture::White();
            c.textured = true;
            c.mipmaps = texture->UsesMipmaps();
            c.repeat = texture->GetWrap() == TextureWrap::Repeat;
        }
        // Ten cards with the same shader, state and texture kind give one entry, drawn with the
        // first card's texture.
        if (combinations.insert(c).second) toDraw.emplace_back(c, std::move(texture));
    }
    if (toDraw.empty()) return count;

    // One pixel in the corner, with the camera pass's fixed state around each draw.
    glViewport(0, 0, 1, 1);
    glScissor(0, 0, 1, 1);
    // The viewport doesn't limit every GL operation (clears ignore it), so the scissor confines
    // the work to that pixel too.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    // Opaque before blended, as the camera pass orders them.
    std::stable_sort(toDraw.begin(), toDraw.end(), [](const auto& a, const auto& b) { return a.first.state.queue < b.first.state.queue; });
    for (auto& [c, texture] : toDraw) {
        ApplyDrawState(c.state);
        // The matrix and colour are only uniform values and not part of the key, so the identity
        // and white serve every combination.
        c.state.shader->Use(glm::mat4(1.0f), glm::vec4(1.0f));
        if (texture) texture->Bind();
        DrawWithState(c.state, StandIn());
        ++count.combinations;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    return count;
}

}  // namespace vr360
