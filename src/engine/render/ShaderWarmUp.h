#pragma once
// Shader warm-up: draws every program and pipeline state combination that a scene's renderers
// use once, into one pixel of the framebuffer bound now, and uploads their meshes' vertex
// buffers, so that the frames that show them do neither. A software rasteriser (llvmpipe)
// compiles a shader variant the first time a program meets a new state (blending, depth,
// colour mask, texture sampling, framebuffer format): done in the frame that builds a scene,
// the cost leaves the frames in which a list page or a player fills in.
//
// What it walks: the scene's live objects, active or not (alerts and popups shown later), and
// the templates (list cards instantiated when a reply comes); each distinct combination of
// shader, state and texture kind (with or without mipmaps, wrap) is drawn once with a stand-in
// quad, so empty text meshes of templates count too. Textures drawn are those the materials
// hold (a placeholder, icons, the glyph atlas): they reach the GPU a little earlier.
//
// The caller draws before it clears the framebuffer: what the warm-up drew is never seen.
// GL state afterwards: no blending, depth writes and all colour channels on, no scissor test;
// the viewport is the caller's to set.
//
// Threads: main thread, with a GL context current. Without one it does nothing.

#include <cstddef>

namespace vr360 {

class Scene;

struct WarmUpCount {
    std::size_t combinations = 0;  // program and state combinations drawn
    std::size_t meshes = 0;        // meshes whose buffers were uploaded
};

WarmUpCount WarmUpScene(const Scene& scene);

}  // namespace vr360
