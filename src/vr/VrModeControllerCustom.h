#pragma once
// VrModeControllerCustom: a scene's switch of the head-mounted stereo display.
//
// Scene scripts make their own controller as a plain object and call it from AppObject's
// isVRMode: StartXR() gives the frame task that brings the display up (the scene runs it),
// EnterVR() applies a newly scanned viewer profile, ExitVR() takes the display down on the way
// back to the menu, PressedButton() / PressedButtonAction() watch the gear button every frame.
// Placed in a scene as a component, the controller also keeps the screen awake and bright and
// scans a viewer profile when none is stored (Start).
//
// Threads: main thread only.

#include <functional>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class VrModeControllerCustom : public Behaviour {
    VR360_CLONEABLE(VrModeControllerCustom)
public:
    void Start() override;

    void PressedButton();
    void PressedButtonAction(const std::function<void()>& callback);
    void EnterVR();
    Task StartXR();
    void ExitVR();

private:
    void StopXR();
};

}  // namespace vr360
