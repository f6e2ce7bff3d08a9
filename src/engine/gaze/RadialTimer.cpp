/*
 * Fills a selection ring from the scene clock: Show() records the start and duration, each Step()
 * recomputes the fill from them, and enabling or disabling the component takes or releases
 * GazeKit's frame hook.
 */
#include "engine/gaze/RadialTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/gaze/GazeKit.h"
#include "engine/scene/Scene.h"

namespace vr360 {

float RadialTimer::UserDwellSeconds() {
    const std::int32_t ms = Engine::Current().GetSettings().GetInt(kDwellSettingKey,
                                                                    static_cast<std::int32_t>(kDefaultSelectionSeconds * 1000));
    return std::clamp(static_cast<float>(ms) / 1000.0f, kMinDwellSeconds, kMaxDwellSeconds);
}

void RadialTimer::SetUserDwellSeconds(float seconds) {
    const float kept = std::clamp(seconds, kMinDwellSeconds, kMaxDwellSeconds);
    Engine::Current().GetSettings().SetInt(kDwellSettingKey, static_cast<std::int32_t>(std::lround(kept * 1000.0f)));
}

float RadialTimer::SelectionSeconds() const {
    // A scene's fixed duration skips the dwell limits; only negative values are raised to 0.
    return SelectionDurationSeconds ? std::max(0.0f, *SelectionDurationSeconds) : UserDwellSeconds();
}

void RadialTimer::Show() {
    mDurationSeconds = SelectionSeconds();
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
    // With a duration of 0 and no time passed, the test below is false, so the ring completes
    // without dividing by zero.
    const double duration = mDurationSeconds;
    // A small tolerance: 90 fixed steps of 1/60 s must count as 1.5 s.
    if (elapsed + 1e-6 < duration) {
        mFill = static_cast<float>(elapsed / duration);
        return;
    }
    mFill = 1.0f;
    // Cleared before the event, so a subscriber that calls Show() starts a new filling that
    // stands.
    mFilling = false;
    OnSelectionComplete.Raise();
}

void RadialTimer::OnEnable() { GazeKit::Retain(Engine::Current()); }

void RadialTimer::OnDisable() {
    Hide();
    GazeKit::Release(Engine::Current());
}

}  // namespace vr360
