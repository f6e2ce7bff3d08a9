/*
 * Ends a frame by copying its keys and mouse into the previous-frame state that the Down and Up
 * queries compare against.
 */
#include "engine/input/Input.h"

namespace vr360 {

void Input::EndFrame() {
    if (!GetKey(Key::Escape)) mBackPressBeforeLoad = false;
    // A key tapped within one frame is stored as held, so the next frame still reports its
    // release.
    for (std::size_t i = 0; i < mKeys.size(); ++i) mPreviousKeys[i] = mKeys[i] || mPressedSinceFrame[i];
    mPressedSinceFrame.fill(false);
    mPreviousMouse = mMouse;
    mPreviousMousePosition = mMousePosition;
    mWheelDelta = 0.0f;
}

bool Input::NeedsNextFrame() const {
    if (!mTouches.empty()) return true;
    for (std::size_t i = 0; i < mKeys.size(); ++i) {
        if (mKeys[i] || mPressedSinceFrame[i] || mPreviousKeys[i]) return true;
    }
    for (bool held : mMouse) {
        if (held) return true;
    }
    return false;
}

// Mouse positions stay, so clearing adds no jump to MouseDelta.
void Input::Clear() {
    mTouches.clear();
    mKeys.fill(false);
    mPreviousKeys.fill(false);
    mPressedSinceFrame.fill(false);
    mMouse.fill(false);
    mPreviousMouse.fill(false);
    mBackPressBeforeLoad = false;
    mWheelDelta = 0.0f;
}

}  // namespace vr360
