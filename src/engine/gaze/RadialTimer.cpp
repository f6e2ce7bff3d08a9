/*
 * Derives the fill from the clock time stored by Show() rather than adding up frame steps, so a
 * slow frame does not stretch the selection.
 */
#include "engine/gaze/RadialTimer.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/gaze/GazeKit.h"
#include "engine/scene/Scene.h"

namespace vr360 {

void RadialTimer::Show() {
    mVisible = true;
    mFilling = true;
    mFill = 0.0f;
    mShownAtSeconds = GetScene()->GetClock().Time();
}

void RadialTimer::Hide() {
    mVisible = false;
    mFilling = false;
    mFill = 0.0f;
}

void RadialTimer::Step() {
    if (!mFilling) return;
    const double elapsed = GetScene()->GetClock().Time() - mShownAtSeconds;
    const double duration = std::max(0.0, static_cast<double>(SelectionDurationSeconds));
    // A small tolerance: 90 fixed steps of 1/60 s must count as 1.5 s.
    if (elapsed + 1e-6 < duration) {
        // At 0.75 s of 1.5 s the fill is 0.5. A zero duration completes at once and does not reach
        // this division.
        mFill = static_cast<float>(elapsed / duration);
        return;
    }
    mFill = 1.0f;
    // Cleared before raising, so a handler may call Show() and keep its new filling.
    mFilling = false;
    OnSelectionComplete.Raise();
}

void RadialTimer::OnEnable() { GazeKit::Retain(Engine::Current()); }

void RadialTimer::OnDisable() {
    Hide();
    GazeKit::Release(Engine::Current());
}

}  // namespace vr360
