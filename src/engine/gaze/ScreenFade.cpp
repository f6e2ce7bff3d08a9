/*
 * Runs a fade as a frame task that moves one opacity towards 1 (faded) or 0 (clear), while the
 * overlay multiplies the colour's alpha by it.
 */
#include "engine/gaze/ScreenFade.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace vr360 {

bool FadeWait::IsDone() const {
    ScreenFade* target = fade.Get();
    return !target || !target->IsTaskRunning(task);
}

FadeWait ScreenFade::FadeOut(float fadeSeconds, glm::vec4 colour) {
    mColour = colour;
    return StartFade(1.0f, fadeSeconds);
}

FadeWait ScreenFade::FadeIn(float fadeSeconds) { return StartFade(0.0f, fadeSeconds); }

glm::vec4 ScreenFade::OverlayColour() const { return {mColour.r, mColour.g, mColour.b, mColour.a * mOpacity}; }

// Stopping the task skips the end of Run, so the flag is reset here, before the new task can set
// it again.
FadeWait ScreenFade::StartFade(float target, float fadeSeconds) {
    StopTask("Fade");
    mFading = false;
    const TaskHandle handle = StartTask("Fade", Run(target, fadeSeconds));
    return FadeWait{ComponentRef<ScreenFade>(this), handle};
}

Task ScreenFade::Run(float target, float fadeSeconds) {
    mFading = true;
    const float from = mOpacity;
    const Clock& clock = GetScene()->GetClock();
    const double start = clock.Time();
    while (true) {
        co_await NextFrame{};
        const double elapsed = clock.Time() - start;
        const float t = fadeSeconds <= 0.0f ? 1.0f : static_cast<float>(std::min(1.0, elapsed / fadeSeconds));
        // Fading in from 0.4 over 0.5 s, after 0.25 s t is 0.5 and the opacity 0.2.
        mOpacity = from + (target - from) * t;
        if (t >= 1.0f) break;
    }
    mOpacity = target;
    mFading = false;
}

}  // namespace vr360
