#pragma once
// Clock: the app's time. Real time (the wall clock between frames, a long stall counted as at
// most a quarter second) or a fixed step of 1/60 s per frame for tests and scripted runs, so
// that a run is deterministic.
//
// Threads: main thread only.

#include <chrono>
#include <cstdint>

namespace vr360 {

class Clock {
public:
    static constexpr double kFixedStepSeconds = 1.0 / 60.0;
    static constexpr double kMaxRealStepSeconds = 0.25;

    explicit Clock(bool fixedStep = false) : mFixedStep(fixedStep) {}

    bool IsFixedStep() const { return mFixedStep; }
    void SetFixedStep(bool fixedStep) { mFixedStep = fixedStep; }

    // Starts a new frame: advances the frame count and the time.
    void Advance();

    std::uint64_t FrameCount() const { return mFrame; }
    double Time() const { return mTime; }            // seconds since the first frame
    float DeltaTime() const { return mDelta; }        // seconds since the previous frame

    // Tests: advance the next frame by this many seconds instead (once).
    void OverrideNextStep(double seconds) { mOverride = seconds; }

private:
    bool mFixedStep;
    std::uint64_t mFrame = 0;
    double mTime = 0.0;
    double mTimeBase = 0.0;
    std::uint64_t mFixedSteps = 0;
    float mDelta = 0.0f;
    double mOverride = -1.0;
    bool mHasLast = false;
    std::chrono::steady_clock::time_point mLast{};
};

}  // namespace vr360
