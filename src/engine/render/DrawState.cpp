#include "engine/render/DrawState.h"

#include <epoxy/gl.h>

#include "engine/render/Mesh.h"

namespace vr360 {

DrawState DrawState::For(const Material& material) {
    DrawState state;
    const Shader& shader = material.GetShader();
    state.shader = &shader;
    // A colour below full alpha (a gazed button's tint) is blended, even on a shader that is
    // opaque otherwise, and then drawn with the transparent ones, after what lies behind.
    const bool translucent = shader.UsesColor() && material.GetColor().a < 1.0f;
    state.blended = shader.IsBlended() || translucent;
    state.queue = material.GetRenderQueue();
    if (translucent && state.queue < RenderQueue::kTransparent) state.queue = RenderQueue::kTransparent;
    // A solid made see-through shows only its nearest surface, not its back faces too.
    state.depthPrepass = translucent && !shader.IsBlended() && shader.DepthTest();
    return state;
}

void ApplyDrawState(const DrawState& state) {
    if (state.blended) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (state.shader->DepthTest()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

void DrawWithState(const DrawState& state, Mesh& mesh) {
    if (state.depthPrepass) {
        // Depth first; the colour pass then passes (LEQUAL) only where this surface is nearest.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_TRUE);
        mesh.Draw();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
    }
    mesh.Draw();
}

}  // namespace vr360
