/*
 * Holds the stereo display's state and the viewer profile in use. mActive says a loader is held
 * and the loader's mRunning says stereo is on; the shell is told only when mRunning flips. A scan
 * changes just the store and raises mHasNewProfile, and the profile in use follows when it is
 * loaded from there.
 */
#include "engine/xr/XrDisplay.h"

#include "engine/Engine.h"
#include "engine/input/AppShell.h"
#include "engine/Log.h"
#include "engine/render/Screen.h"

namespace vr360 {

XrDisplay& XrDisplay::Current() { return Engine::Current().Owned<XrDisplay>(); }

void XrDisplay::SetDataDirectory(const std::filesystem::path& dataDirectory) {
    mStore.SetDataDirectory(dataDirectory);
    if (auto stored = mStore.Load()) mProfile = *stored;
}

bool XrDisplay::HasViewerProfile() const { return mStore.Has(); }

void XrDisplay::ScanViewerProfile() {
    ++mScanCount;
    if (mScanSource.empty()) {
        Log::Info("Viewer profile scan: no profile source given; the profile stays as it is");
        return;
    }
    auto profile = mStore.ReadSource(mScanSource);
    // Only a profile that was both read and saved counts as new, since ReloadViewerProfile takes
    // it from the store.
    if (!profile || !mStore.Save(*profile)) return;
    mHasNewProfile = true;
}

void XrDisplay::ReloadViewerProfile() {
    if (auto stored = mStore.Load()) mProfile = *stored;
    mHasNewProfile = false;
}

void XrDisplay::UpdateScreenParameters() {
    mScreenSize = {Screen::Width(), Screen::Height()};
    ++mScreenUpdates;
}

bool XrDisplay::IsSettingsButtonPressed() const {
    // The press is a frame stamp and so expires by itself: pressed in frame 120, it reads true in
    // 120 and false from 121.
    return mGearPressedFrame && Engine::HasCurrent() && *mGearPressedFrame == Engine::Current().GetClock().FrameCount();
}

void XrDisplay::PressSettingsButton() {
    if (Engine::HasCurrent()) mGearPressedFrame = Engine::Current().GetClock().FrameCount();
}

Task XrDisplay::InitializeLoader() {
    // The routine takes at least a frame, as on a device, also when a loader is already up, so
    // the caller's next step always comes in a later frame.
    mInitializing = true;
    co_await NextFrame{};
    mInitializing = false;
    if (mActive) co_return;  // a running loader stays the active one
    mActive = mDisplayAvailable;
}

void XrDisplay::StartSubsystems() {
    if (!mActive || mLoader.mRunning) return;
    mLoader.mRunning = true;
    if (Engine::HasCurrent()) Shell().ViewerModeChanged(true);
}

void XrDisplay::StopSubsystems() {
    if (!mActive || !mLoader.mRunning) return;
    mLoader.mRunning = false;
    if (Engine::HasCurrent()) Shell().ViewerModeChanged(false);
}

void XrDisplay::DeinitializeLoader() {
    // Has to run before mActive is cleared: without an active loader StopSubsystems returns early,
    // leaving mRunning set and the shell untold.
    StopSubsystems();
    mActive = false;
}

}  // namespace vr360
