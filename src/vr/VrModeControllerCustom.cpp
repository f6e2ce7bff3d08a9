/*
 * Works the process-wide XrDisplay on behalf of a scene: it starts and stops the stereo display
 * and looks after the viewer profile. The controller holds no state of its own, so its methods
 * fetch the current display whenever they run. StartXR initialises the loader before it starts the
 * subsystems, and StopXR takes the two down in the opposite order.
 */
#include "vr/VrModeControllerCustom.h"

#include "core/AppObject.h"
#include "engine/Log.h"
#include "engine/xr/ScreenPower.h"
#include "engine/xr/XrDisplay.h"

namespace vr360 {

void VrModeControllerCustom::Start() {
    ScreenPower::SetSleepTimeout(ScreenPower::kNeverSleep);
    ScreenPower::SetBrightness(1.0f);
    XrDisplay& display = XrDisplay::Current();
    if (!display.HasViewerProfile()) display.ScanViewerProfile();
}

void VrModeControllerCustom::PressedButton() {
    XrDisplay& display = XrDisplay::Current();
    if (AppObject::isVRMode() && display.IsSettingsButtonPressed()) display.ScanViewerProfile();
    display.UpdateScreenParameters();
}

void VrModeControllerCustom::PressedButtonAction(const std::function<void()>& callback) {
    XrDisplay& display = XrDisplay::Current();
    if (AppObject::isVRMode() && display.IsSettingsButtonPressed()) {
        // The callback runs before the scan begins; an empty one is skipped and the scan still
        // follows.
        if (callback) callback();
        display.ScanViewerProfile();
    }
    display.UpdateScreenParameters();
}

void VrModeControllerCustom::EnterVR() {
    XrDisplay& display = XrDisplay::Current();
    if (display.HasNewViewerProfile()) display.ReloadViewerProfile();
}

Task VrModeControllerCustom::StartXR() {
    // Touches only the process-wide display layer, never the controller, so the task may
    // outlive a controller that was a plain object of its scene script.
    XrDisplay& display = XrDisplay::Current();
    Log::Info("Initializing XR...");
    co_await display.InitializeLoader();
    // A loader that did not become active ends the task here, so the subsystems are not started
    // without one.
    if (display.ActiveLoader() == nullptr) {
        Log::Error("Initializing XR Failed.");
        co_return;
    }
    Log::Info("XR initialized.");
    Log::Info("Starting XR...");
    display.StartSubsystems();
    Log::Info("XR started.");
}

void VrModeControllerCustom::ExitVR() { StopXR(); }

void VrModeControllerCustom::StopXR() {
    XrDisplay& display = XrDisplay::Current();
    Log::Info("Stopping XR...");
    display.StopSubsystems();
    Log::Info("XR stopped.");
    Log::Info("Deinitializing XR...");
    display.DeinitializeLoader();
    Log::Info("XR deinitialized.");
}

}  // namespace vr360
