/*
 * Advance picks the frame's step, from an override, the fixed step or the real time since mLast in
 * that order, and moves the time and frame count on.
 */
#include "engine/tasks/Clock.h"

#include <algorithm>

namespace vr360 {

void Clock::Advance() {
    double step;
    const auto now = std::chrono::steady_clock::now();
    if (mOverride >= 0.0) {
        step = mOverride;
        mOverride = -1.0;
    } else if (mFixedStep) {
        step = kFixedStepSeconds;
    } else if (!mHasLast) {
        // There is no earlier frame to measure from.
        step = kFixedStepSeconds;
    } else {
        step = std::clamp(std::chrono::duration<double>(now - mLast).count(), 0.0, kMaxRealStepSeconds);
    }
    mLast = now;
    mHasLast = true;
    ++mFrame;
    if (mFixedStep && step == kFixedStepSeconds) {
        // Counted in whole steps, so that fixed-step time never drifts.
        ++mFixedSteps;
        mTime = mTimeBase + static_cast<double>(mFixedSteps) * kFixedStepSeconds;
    } else {
        mTime += step;
        // Starts a new base, so that later fixed steps are counted from this time.
        mTimeBase = mTime;
        mFixedSteps = 0;
    }
    mDelta = static_cast<float>(step);
}

}  // namespace vr360
