#pragma once
// ViewingMode: how the user looks around, as one value. AppObject stores the choice as two flags
// (`isVRMode`, `isGyroFlg`, restored from and saved to the settings store); code that asks what
// the flags mean together asks ViewingModeOf (or AppObject::CurrentViewingMode) instead of
// combining them again, so that a new input mode has one place to start.
//
//   HeadMounted   `isVRMode`: the stereo display in a viewer; the head pose turns the camera
//   HandHeldGyro  `isGyroFlg` without `isVRMode`: one picture, the phone's motion turns the camera
//   FingerDrag    neither: one picture, a dragged finger turns the camera, buttons are tapped
//
// Threads: any (plain functions of their arguments).

namespace vr360 {

enum class ViewingMode { FingerDrag, HandHeldGyro, HeadMounted };

constexpr ViewingMode ViewingModeOf(bool isVRMode, bool isGyroFlg) {
    if (isVRMode) return ViewingMode::HeadMounted;
    return isGyroFlg ? ViewingMode::HandHeldGyro : ViewingMode::FingerDrag;
}

// The camera follows the head tracking (the phone's or the viewer's motion).
constexpr bool FollowsHead(ViewingMode mode) { return mode != ViewingMode::FingerDrag; }

// The gaze selects (the reticle and the eye raycaster are on): every mode but the finger-drag one.
constexpr bool GazeSelects(ViewingMode mode) { return mode != ViewingMode::FingerDrag; }

}  // namespace vr360
