#pragma once
// DrawState: the GL pipeline state one renderer is drawn with (blending, depth test and writes,
// the depth-only pass of a see-through solid), worked out from its material and set on GL.
// The camera pass and the shader warm-up (ShaderWarmUp.h) both go through it, so that a
// warm-up draws with exactly the states the real frames use: a software rasteriser compiles one
// shader variant per program and state combination, the first time it meets it.
//
// Threads: main thread, with a GL context current for Apply.

#include "engine/render/Material.h"

namespace vr360 {

struct DrawState {
    const Shader* shader = nullptr;
    int queue = 0;
    bool blended = false;
    // A colour below full alpha on an opaque solid: its depth is written first with the colour
    // masked off, then its colour where it is nearest.
    bool depthPrepass = false;

    static DrawState For(const Material& material);
    bool operator==(const DrawState&) const = default;
};

// Sets blending, depth test and depth writes for the colour pass of `state`.
void ApplyDrawState(const DrawState& state);
// Draws `mesh` with the bound program and texture in `state` (both passes of a see-through solid).
class Mesh;
void DrawWithState(const DrawState& state, Mesh& mesh);

}  // namespace vr360
