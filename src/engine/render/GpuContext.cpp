/*
 * Keeps the process-wide record of the current GL context: Begin starts a new generation, End runs
 * the release listeners before clearing the record, and the texture limit comes from the engine's
 * override, else the GPU and the cap.
 */
#include "engine/render/GpuContext.h"

#include <algorithm>
#include <vector>

#include "engine/Engine.h"

namespace vr360 {
namespace {

// An engine's lower limit of the texture side (tests).
struct TextureSideOverride {
    int side = 0;
};

}  // namespace

std::uint64_t GpuContext::Begin(int maxTextureSize) {
    sAlive = true;
    sGpuMaxTextureSize = maxTextureSize;
    return ++sGeneration;
}

void GpuContext::End() {
    // Listeners run in the order added; one that a listener removed is skipped.
    std::vector<int> ids;
    // Ids are copied because listeners may erase entries meanwhile; a listener added during this
    // loop is not run by it.
    for (const auto& [id, listener] : sEndingListeners) ids.push_back(id);
    for (int id : ids) {
        auto it = sEndingListeners.find(id);
        if (it == sEndingListeners.end()) continue;
        std::function<void()> release = std::move(it->second);
        // Moved out and erased before the call, so a listener removing its own id does not destroy
        // the function that is running.
        sEndingListeners.erase(it);
        release();
    }
    sAlive = false;
    sGpuMaxTextureSize = 0;
}

int GpuContext::MaxTextureSize() {
    if (Engine::HasCurrent()) {
        if (const auto* override = Engine::Current().FindOwned<TextureSideOverride>(); override && override->side > 0)
            return override->side;
    }
    if (sAlive && sGpuMaxTextureSize > 0) return std::min(sGpuMaxTextureSize, kTextureSideCap);
    return kTextureSideCap;
}

int GpuContext::AddEndingListener(std::function<void()> release) {
    const int id = sNextListenerId++;
    sEndingListeners.emplace(id, std::move(release));
    return id;
}

void GpuContext::RemoveEndingListener(int id) { sEndingListeners.erase(id); }

void GpuContext::OverrideMaxTextureSize(int side) { Engine::Current().Owned<TextureSideOverride>().side = side; }

}  // namespace vr360
