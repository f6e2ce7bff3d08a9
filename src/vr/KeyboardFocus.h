#pragma once
// KeyboardFocus: every button of the current scene within reach of the keyboard. Tab moves a
// visible focus to the next button, Shift+Tab to the previous one (both wrap round), Enter
// presses the focused one as a tap or a completed gaze would. The buttons are the scene's live
// 3D VRButtons that something listens to and its pressable 2D selectables (Button, Toggle), in
// tree order.
//
// An open alert (an active object whose name ends in "Alert" and holds buttons; the newest in
// tree order when there are several) takes the focus: only its buttons are in the round while it
// is open, the focus moves into it as it opens and goes back to the button that had it when it
// closes. A focused button that is hidden or disabled hands the focus to the one after it.
//
// The focus shows only for keyboard users: it appears with the first Tab, Shift+Tab or Enter
// (on the scene's first button; the Enter that shows it presses nothing) and hides when a mouse
// button or a finger goes down. Once shown it stays shown across scene loads, starting on each
// new scene's first button. It is drawn the same way on every kind of button: an amber frame
// just outside the button's edges, a child object named kFrameName of the focused button (2D
// images under a canvas; a flat 3D frame in front of a 3D button, so that both eyes see it in
// the viewer).
//
// It sits on the AppObject's object (scenes/SceneBuilders.h), which lives across scene loads.
// Threads: main thread only.

#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

class KeyboardFocus : public Behaviour {
    VR360_CLONEABLE(KeyboardFocus)
public:
    static constexpr const char* kFrameName = "KeyboardFocusFrame";

    void Update() override;

    // The focused button's object; none while the focus is hidden or nothing can take it.
    SceneObject* Focused() const;
    // The buttons in the round now (an open alert's only), in order.
    static std::vector<SceneObject*> FocusOrder(const Scene& scene);

private:
    void Move(const std::vector<SceneObject*>& order, int step);
    void Press();
    // Keeps the focus on something that can take it after the scene changed under it.
    void Follow(const std::vector<SceneObject*>& order);
    void ShowFrame();
    void HideFrame();

    bool mShown = false;
    ObjectRef mFocused;
    ObjectRef mAlert;               // the open alert the focus is in, if any
    ObjectRef mFocusedBeforeAlert;  // where the focus goes back to when the alert closes
    std::vector<ObjectRef> mLastOrder;
    ObjectRef mFrame;
};

}  // namespace vr360
