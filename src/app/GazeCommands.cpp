/*
 * Turns the head and camera towards a scene object for the two script commands. Each command is a
 * step that the script calls again while it answers Running. LookStep finishes in the call that
 * first finds both the object and the raycaster. GazeStep aims anew at each call and leaves the
 * choosing to the radial timer, whose completion handler sets `selected`; the next call sees the
 * flag and ends the command. GazeState is what the handler and the step share.
 */
#include "app/GazeCommands.h"

#include <cmath>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "app/ScriptDriver.h"
#include "engine/Engine.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/scene/EulerAngles.h"
#include "engine/scene/SceneObject.h"
#include "engine/xr/HeadTracking.h"

namespace vr360 {
namespace {

constexpr double kGazeLimitSeconds = 10.0;

// Lives as long as the step that owns it. A negative startSeconds means the first call has not
// come yet.
struct GazeState {
    std::string path;
    double startSeconds = -1.0;
    bool selected = false;
    ComponentRef<RadialTimer> timer;
    int subscription = 0;
    ObjectRef target;
    // The gaze rested on the target at the last cast: a button whose selection removes it (an
    // alert's close button) is gone by the time this command hears of the selection.
    bool targetGazed = false;

    // Both ends of the command, selected or timed out, go through here, so no handler stays behind
    // on a timer that still exists.
    void Finish() {
        if (RadialTimer* t = timer.Get()) t->OnSelectionComplete.Unsubscribe(subscription);
        timer.Reset();
        // The head stays where the gaze left it, as a person's does, until something turns it.
        HeadTracking::Current().Release();
    }
};

// The local rotation that points `camera`'s forward axis at `point`.
glm::quat LookRotation(const SceneObject& camera, const glm::vec3& point) {
    const glm::vec3 to = point - camera.GetTransform().GetPosition();
    const float length = glm::length(to);
    // The camera sits on the point, so there is no direction to take; it keeps the rotation it
    // has.
    if (length <= 1e-6f) return camera.GetTransform().GetLocalRotation();
    const glm::vec3 d = to / length;
    // Heading is measured from +z towards +x: a point at (1, 0, 1) from the camera gives 45
    // degrees and pitch 0, one at (0, 1, 1) gives heading 0 and pitch -45.
    const float heading = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(-std::asin(std::clamp(d.y, -1.0f, 1.0f)));  // positive looks down
    const glm::quat world = QuatFromEulerDegrees({pitch, heading, 0.0f});
    const SceneObject* parent = camera.GetParent();
    // The angles are in world space; the parent's rotation is taken out because the caller sets a
    // local rotation.
    return parent ? glm::inverse(parent->GetTransform().GetRotation()) * world : world;
}

ScriptStatus GazeStep(const std::shared_ptr<GazeState>& state, ScriptContext& context) {
    Engine& engine = context.engine;
    const double now = engine.GetClock().Time();
    if (state->startSeconds < 0.0) state->startSeconds = now;
    // Comes before the time limit and the lookup of the target, so a selection still counts when
    // it removed the target or came just at the limit.
    if (state->selected) {
        state->Finish();
        return ScriptStatus::Done();
    }
    if (now - state->startSeconds > kGazeLimitSeconds) {
        state->Finish();
        return ScriptStatus::Failed(state->path + " was not selected by gaze within 10 s");
    }
    EyeRaycaster* raycaster = engine.GetScene().FindComponent<EyeRaycaster>();
    SceneObject* target = context.Resolve(state->path);
    if (!raycaster || !target) return ScriptStatus::Running();  // may still appear
    state->target = target;
    const GazeTarget* current = raycaster->CurrentTarget();
    // Renewed at each call while the target exists, so it holds the last known answer once the
    // target is gone.
    state->targetGazed = current && current->GetSceneObject() == target;
    SceneObject* camera = raycaster->GetSceneObject();
    RadialTimer* timer = camera->GetComponentInChildren<RadialTimer>();
    // The camera's timer may appear late or be replaced, for instance with a new scene; the
    // subscription then moves to the one in use.
    if (timer && state->timer.Get() != timer) {
        if (RadialTimer* old = state->timer.Get()) old->OnSelectionComplete.Unsubscribe(state->subscription);
        state->timer = timer;
        const ComponentRef<EyeRaycaster> ray(raycaster);
        // A weak pointer, so that the handler does not keep the state alive and does nothing once
        // the step has gone.
        std::weak_ptr<GazeState> weak = state;
        state->subscription = timer->OnSelectionComplete.Subscribe(*raycaster, [weak, ray] {
            auto s = weak.lock();
            if (!s || !ray) return;
            const GazeTarget* current = ray->CurrentTarget();
            SceneObject* target = s->target.Get();
            // With the target still there, the ray must rest on it now; a timer that completes on
            // another object is ignored. With the target gone, the last cast decides.
            if (target ? current && current->GetSceneObject() == target : s->targetGazed) s->selected = true;
        });
    }
    const glm::quat look = LookRotation(*camera, target->GetTransform().GetPosition());
    HeadTracking::Current().Hold(look);
    camera->GetTransform().SetLocalRotation(look);
    return ScriptStatus::Running();
}

// `look PATH`: the head (and the camera) turn to PATH's object and stay there; nothing is
// selected. Waits for the object to appear, like `gaze`.
ScriptStatus LookStep(const std::string& path, double& startSeconds, ScriptContext& context) {
    Engine& engine = context.engine;
    const double now = engine.GetClock().Time();
    if (startSeconds < 0.0) startSeconds = now;
    SceneObject* target = context.Resolve(path);
    EyeRaycaster* raycaster = engine.GetScene().FindComponent<EyeRaycaster>();
    if (!raycaster || !target) {
        // The limit is tested only while something is missing, so an object that turns up late is
        // still looked at.
        if (now - startSeconds > kGazeLimitSeconds) return ScriptStatus::Failed(path + " did not appear within 10 s");
        return ScriptStatus::Running();
    }
    SceneObject* camera = raycaster->GetSceneObject();
    const glm::quat look = LookRotation(*camera, target->GetTransform().GetPosition());
    HeadTracking::Current().Hold(look);
    HeadTracking::Current().Release();
    camera->GetTransform().SetLocalRotation(look);
    return ScriptStatus::Done();
}

}  // namespace

void RegisterGazeCommands(ScriptDriver& driver) {
    driver.Register("look", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: look PATH";
            return std::nullopt;
        }
        // The start time lives in the step itself, so each `look` line has its own 10 s.
        return ScriptStep([path = args[1], start = -1.0](ScriptContext& context) mutable {
            return LookStep(path, start, context);
        });
    });
    driver.Register("gaze", [](const std::vector<std::string>& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2) {
            error = "usage: gaze PATH";
            return std::nullopt;
        }
        auto state = std::make_shared<GazeState>();
        state->path = args[1];
        return ScriptStep([state](ScriptContext& context) { return GazeStep(state, context); });
    });
}

}  // namespace vr360
