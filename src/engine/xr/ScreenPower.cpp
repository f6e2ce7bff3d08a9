/*
 * Remembers the requested sleep timeout and brightness; only the timeout has an effect here,
 * through SDL's screensaver switch, while brightness is clamped and stored for later reads.
 */
#include "engine/xr/ScreenPower.h"

#include <algorithm>

#include <SDL.h>

namespace vr360 {
namespace {
int gSleepTimeout = -2;  // the system's own setting
float gBrightness = 1.0f;
}  // namespace

void ScreenPower::SetSleepTimeout(int timeout) {
    gSleepTimeout = timeout;
    if (timeout == kNeverSleep) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

int ScreenPower::SleepTimeout() { return gSleepTimeout; }

void ScreenPower::SetBrightness(float brightness) { gBrightness = std::clamp(brightness, 0.0f, 1.0f); }

float ScreenPower::Brightness() { return gBrightness; }

}  // namespace vr360
