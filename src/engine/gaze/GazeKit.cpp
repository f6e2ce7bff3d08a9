/*
 * Shares one late-phase hook per engine among its raycasters and timers by counting users. The
 * first Retain() adds the hook and the Release() that brings the count to zero removes it, so the
 * calls must come in pairs. Step() then does the frame's work, rays before rings.
 */
#include "engine/gaze/GazeKit.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"

namespace vr360 {
namespace {

struct Attachment {
    Engine* engine;
    int hookId;
    int users;
};

std::vector<Attachment>& Attachments() {
    static std::vector<Attachment> attachments;
    return attachments;
}

}  // namespace

void GazeKit::Retain(Engine& engine) {
    for (auto& a : Attachments()) {
        if (a.engine == &engine) {
            ++a.users;
            return;
        }
    }
    Engine* target = &engine;
    // The raw pointer is held by a hook that the engine itself stores, so it is not called after
    // the engine is gone.
    const int id = engine.AddFrameHook(FramePhase::Late, [target] { Step(*target); });
    Attachments().push_back(Attachment{target, id, 1});
}

void GazeKit::Release(Engine& engine) {
    auto& all = Attachments();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->engine != &engine) continue;
        if (--it->users == 0) {
            engine.RemoveFrameHook(it->hookId);
            all.erase(it);
        }
        return;
    }
}

void GazeKit::Step(Engine& engine) {
    Scene& scene = engine.GetScene();
    // Refs, not pointers: a gaze event may destroy or deactivate objects.
    std::vector<ComponentRef<EyeRaycaster>> raycasters;
    for (auto* r : scene.FindComponents<EyeRaycaster>()) raycasters.emplace_back(r);
    for (auto& r : raycasters) {
        if (r && r->IsActiveAndEnabled()) r->Cast();
    }
    // Gathered after the casts, so a timer that a gaze handler has just hidden or disabled does
    // not complete in this frame.
    std::vector<ComponentRef<RadialTimer>> timers;
    for (auto* t : scene.FindComponents<RadialTimer>()) timers.emplace_back(t);
    for (auto& t : timers) {
        if (t && t->IsActiveAndEnabled()) t->Step();
    }
}

}  // namespace vr360
