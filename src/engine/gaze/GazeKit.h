#pragma once
// GazeKit: runs the gaze-interaction kit in the engine's late phase.
//
// Each frame, after the scene's frame tasks and delayed calls: every active EyeRaycaster casts
// its ray (raising gaze-over / gaze-out), then every active RadialTimer advances its filling
// (raising selection-complete). Both in tree order.
//
// The late hook is added while at least one raycaster or timer is active on an engine, and
// removed again with the last one (components call Retain in OnEnable and Release in
// OnDisable), so an engine that is torn down leaves no hook behind. The count of users is the
// engine's own (Engine::Owned), so two engines never see each other's.
//
// Threads: main thread only.

namespace vr360 {

class Engine;

class GazeKit {
public:
    static void Retain(Engine& engine);
    static void Release(Engine& engine);
    // Casts every gaze ray and advances every ring once (what the late hook does).
    static void Step(Engine& engine);
};

}  // namespace vr360
