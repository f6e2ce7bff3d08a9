#pragma once
// ScreenFade: fades the whole view (both eyes in the stereo mode) out to a colour and back in.
//
// FadeOut and FadeIn each start a frame task on the fade itself and return a FadeWait that a
// script can `co_await` in its own frame task (or poll with IsDone). Starting a fade stops the
// one in progress; the new one starts from the current opacity, so its time is the full
// duration whatever the start. A duration of 0 or less jumps in the next frame step.
//
// Threads: main thread only. The fade belongs to the camera's object; a FadeWait holds only a
// weak ref and reports done once the fade is gone.

#include <glm/vec4.hpp>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class ScreenFade;

struct FadeWait {
    ComponentRef<ScreenFade> fade;
    TaskHandle task;
    bool IsDone() const;
};

class ScreenFade : public Behaviour {
    VR360_CLONEABLE(ScreenFade)
public:
    static constexpr float kDefaultFadeSeconds = 0.5f;

    glm::vec4 FadeColour{0.0f, 0.0f, 0.0f, 1.0f};
    float FadeSeconds = kDefaultFadeSeconds;

    // To `colour` (its alpha is the final opacity's scale, usually 1) over `fadeSeconds`.
    FadeWait FadeOut(float fadeSeconds, glm::vec4 colour);
    FadeWait FadeOut() { return FadeOut(FadeSeconds, FadeColour); }
    // Back to the clear view over `fadeSeconds`, keeping the colour.
    FadeWait FadeIn(float fadeSeconds);
    FadeWait FadeIn() { return FadeIn(FadeSeconds); }

    bool IsFading() const { return mFading; }
    // What the overlay draws: the colour with alpha = colour.a × opacity.
    glm::vec4 OverlayColour() const;
    // 0 clear, 1 fully faded.
    float Opacity() const { return mOpacity; }

private:
    FadeWait StartFade(float target, float fadeSeconds);
    Task Run(float target, float fadeSeconds);

    glm::vec4 mColour{0.0f, 0.0f, 0.0f, 1.0f};
    float mOpacity = 0.0f;
    bool mFading = false;
};

}  // namespace vr360
