#include "engine/input/Input.h"

namespace vr360 {

void Input::EndFrame() {
    mPreviousKeys = mKeys;
    mPreviousMouse = mMouse;
    mPreviousMousePosition = mMousePosition;
}

void Input::Clear() {
    mTouches.clear();
    mKeys.fill(false);
    mPreviousKeys.fill(false);
    mMouse.fill(false);
    mPreviousMouse.fill(false);
}

}  // namespace vr360
