#include "engine/gaze/GazeKit.h"

#include <vector>

#include "engine/Engine.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"

namespace vr360 {
namespace {

// An engine's late hook of the kit, while some raycaster or timer uses it.
struct GazeAttachment {
    int hookId = 0;
    int users = 0;
};

}  // namespace

void GazeKit::Retain(Engine& engine) {
    GazeAttachment& attachment = engine.Owned<GazeAttachment>();
    if (attachment.users++ > 0) return;
    Engine* target = &engine;
    attachment.hookId = engine.AddFrameHook(FramePhase::Late, [target] { Step(*target); });
}

void GazeKit::Release(Engine& engine) {
    GazeAttachment* attachment = engine.FindOwned<GazeAttachment>();
    if (!attachment || attachment->users == 0) return;
    if (--attachment->users == 0) engine.RemoveFrameHook(attachment->hookId);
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
