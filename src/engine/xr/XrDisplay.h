#pragma once
// XrDisplay: the head-mounted display layer. It switches the stereo display (two eye views side
// by side, lens distortion, the overlay with its gear button) and head tracking on and off,
// and keeps the viewer profile.
//
// Life of the layer, driven by scene scripts:
//   InitializeLoader()  a frame-task routine, one step per frame. When it ends, ActiveLoader()
//                       is the loader it made active, or none when it failed (no display to
//                       render stereo into, as in headless runs). When a loader is already
//                       active it keeps that one (and still takes its frame).
//   StartSubsystems()   stereo rendering and head tracking of the active loader on; again while
//                       on changes nothing. Without an active loader it does nothing.
//   StopSubsystems()    off; harmless when nothing runs.
//   DeinitializeLoader() releases the active loader; harmless when there is none.
//
// Viewer profile: HasViewerProfile (one is stored on the device), ScanViewerProfile (reads the
// scan source, stores the result as the new profile; see ViewerProfileStore), HasNewViewerProfile
// (scanned and not yet applied), ReloadViewerProfile (applies the stored profile to the stereo
// rendering). Without a stored profile the stereo rendering uses ViewerProfile::Default().
//
// The gear button: the stereo overlay (StereoRenderer) calls PressSettingsButton when a tap or
// click lands on it; IsSettingsButtonPressed() is true during that frame only.
//
// Threads: main thread only. One layer per engine (Current(): the current engine's, made on first
// use and destroyed with it), so every engine starts with the layer off and no profile loaded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/tasks/Task.h"
#include "engine/xr/ViewerProfile.h"
#include "engine/xr/ViewerProfileStore.h"

namespace vr360 {

// The stereo loader: what InitializeLoader makes active.
class XrLoader {
public:
    bool IsRunning() const { return mRunning; }

private:
    friend class XrDisplay;
    bool mRunning = false;
};

class XrDisplay {
public:
    // The current engine's layer (main thread, an engine is current).
    static XrDisplay& Current();
    XrDisplay() = default;

    // Setup (the app, at start): where the profile is stored and where a scan reads from
    // (empty: a scan has nothing to read and changes nothing).
    void SetDataDirectory(const std::filesystem::path& dataDirectory);
    void SetScanSource(std::string source) { mScanSource = std::move(source); }
    const std::string& ScanSource() const { return mScanSource; }
    ViewerProfileStore& ProfileStore() { return mStore; }
    // Whether a display to render stereo into exists (the renderer says so when it opens).
    void SetDisplayAvailable(bool available) { mDisplayAvailable = available; }
    bool IsDisplayAvailable() const { return mDisplayAvailable; }

    // Viewer profile.
    bool HasViewerProfile() const;
    void ScanViewerProfile();
    bool HasNewViewerProfile() const { return mHasNewProfile; }
    void ReloadViewerProfile();
    // The profile the stereo rendering uses now.
    const ViewerProfile& CurrentProfile() const { return mProfile; }
    int ScanCount() const { return mScanCount; }

    // Screen geometry (pixels), refreshed from the screen on every call; cheap.
    void UpdateScreenParameters();
    glm::ivec2 ScreenSizePixels() const { return mScreenSize; }
    std::uint64_t ScreenParameterUpdates() const { return mScreenUpdates; }

    // The gear button of the stereo overlay.
    bool IsSettingsButtonPressed() const;
    void PressSettingsButton();

    // Loader and subsystems (see above).
    Task InitializeLoader();
    XrLoader* ActiveLoader() { return mActive ? &mLoader : nullptr; }
    bool IsInitializing() const { return mInitializing; }
    void StartSubsystems();
    void StopSubsystems();
    void DeinitializeLoader();
    // Stereo rendering and head tracking are on.
    bool IsStereoRunning() const { return mActive && mLoader.mRunning; }

private:
    ViewerProfileStore mStore;
    std::string mScanSource;
    ViewerProfile mProfile = ViewerProfile::Default();
    bool mHasNewProfile = false;
    int mScanCount = 0;
    glm::ivec2 mScreenSize{0, 0};
    std::uint64_t mScreenUpdates = 0;
    std::optional<std::uint64_t> mGearPressedFrame;
    bool mDisplayAvailable = false;
    bool mInitializing = false;
    bool mActive = false;
    XrLoader mLoader;
};

}  // namespace vr360
