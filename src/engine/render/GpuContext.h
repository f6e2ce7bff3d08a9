#pragma once
// GpuContext: whether a GL context is current, and which one. GPU resources (textures, mesh
// buffers, shader programs) are created lazily, the first time they are drawn, and remember the
// generation of the context they were made in: after the window closes (or a new one opens)
// they know their ids are gone and make new ones when drawn again.
//
// Without a context (headless runs) nothing here touches GL; textures, meshes and materials
// still work as data.
//
// Objects that hold GL resources outside that lazy scheme (a video player's render context and
// framebuffer) listen for the context's end: End() tells them first, while the context is still
// current, so they release what they hold in the context that made it.
//
// This mirrors GL's own state: a context is current on a thread, whichever engine draws with it,
// so the window that made the context current (Begin) and ends it (End) owns this state, not an
// engine (a test program's one offscreen window serves the engines of all its tests). Generations
// are unique in the process, so an object made in one context never takes another's ids as its
// own.
//
// Threads: main thread only (GL is bound to it).

#include <cstdint>
#include <functional>
#include <map>

namespace vr360 {

class GpuContext {
public:
    // The window: a context became current (returns its generation) or went away.
    static std::uint64_t Begin(int maxTextureSize);
    // Tells the ending listeners (the context is still current), then marks it gone.
    static void End();

    // `release` runs once in End(), before the context goes; the id removes it earlier. A
    // listener may remove itself or others while it runs.
    static int AddEndingListener(std::function<void()> release);
    static void RemoveEndingListener(int id);

    static bool IsAlive() { return sAlive; }
    static std::uint64_t Generation() { return sGeneration; }
    // True when a GL object made in `generation` still exists.
    static bool Owns(std::uint64_t generation) { return sAlive && generation == sGeneration && generation != 0; }

    // The longest texture side: the GPU's limit capped at kTextureSideCap (a photo of 16384
    // pixels would take half a gigabyte of GPU memory on a phone), or the cap without a context.
    // Tests may lower it for the current engine.
    static constexpr int kTextureSideCap = 8192;
    static int MaxTextureSize();
    static void OverrideMaxTextureSize(int side);  // 0: back to the platform's

private:
    static inline bool sAlive = false;
    static inline std::uint64_t sGeneration = 0;
    static inline int sGpuMaxTextureSize = 0;
    static inline std::map<int, std::function<void()>> sEndingListeners;
    static inline int sNextListenerId = 1;
};

}  // namespace vr360
