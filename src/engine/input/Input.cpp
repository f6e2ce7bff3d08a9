/*
 * Closes a frame by making its key and mouse state the previous one, which the next frame's
 * presses and releases are told against.
 */
#include "engine/input/Input.h"

namespace vr360 {

void Input::EndFrame() {
    if (!GetKey(Key::Escape)) mBackPressBeforeLoad = false;
    for (std::size_t i = 0; i < mKeys.size(); ++i) mPreviousKeys[i] = mKeys[i] || mPressedSinceFrame[i];
    mPressedSinceFrame.fill(false);
    mPreviousMouse = mMouse;
    mPreviousMousePosition = mMousePosition;
    mWheelDelta = 0.0f;
}

// Clears previous states too, so held keys give no release.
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
