/*
 * Raises an event only when the state changes, storing the new state first so handlers read it.
 */
#include "engine/gaze/GazeTarget.h"

namespace vr360 {

void GazeTarget::NotifyOver() {
    if (mIsOver) return;
    mIsOver = true;
    OnOver.Raise();
}

void GazeTarget::NotifyOut() {
    if (!mIsOver) return;
    mIsOver = false;
    OnOut.Raise();
}

}  // namespace vr360
