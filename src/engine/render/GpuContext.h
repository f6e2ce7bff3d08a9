#pragma once
// GpuContext: whether a GL context is current, and which one. GPU resources (textures, mesh
// buffers, shader programs) are created lazily, the first time they are drawn, and remember the
// generation of the context they were made in: after the window closes (or a new one opens)
// they know their ids are gone and make new ones when drawn again.
//
// Without a context (headless runs) nothing here touches GL; textures, meshes and materials
// still work as data.
//
// Threads: main thread only (GL is bound to it).

#include <cstdint>

namespace vr360 {

class GpuContext {
public:
    // The window: a context became current (returns its generation) or went away.
    static std::uint64_t Begin(int maxTextureSize);
    static void End();

    static bool IsAlive() { return sAlive; }
    static std::uint64_t Generation() { return sGeneration; }
    // True when a GL object made in `generation` still exists.
    static bool Owns(std::uint64_t generation) { return sAlive && generation == sGeneration && generation != 0; }

    // The longest texture side: the GPU's limit capped at kTextureSideCap (a photo of 16384
    // pixels would take half a gigabyte of GPU memory on a phone), or the cap without a context.
    // Tests may lower it.
    static constexpr int kTextureSideCap = 8192;
    static int MaxTextureSize();
    static void OverrideMaxTextureSize(int side);  // 0: back to the platform's

private:
    static inline bool sAlive = false;
    static inline std::uint64_t sGeneration = 0;
    static inline int sGpuMaxTextureSize = 0;
    static inline int sOverrideMaxTextureSize = 0;
};

}  // namespace vr360
