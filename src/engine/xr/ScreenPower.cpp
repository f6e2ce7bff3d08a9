#include "engine/xr/ScreenPower.h"

#include <algorithm>

#include <SDL.h>

#include "engine/Engine.h"

namespace vr360 {
namespace {

// What the app asked of the screen on this engine.
struct ScreenPowerState {
    int sleepTimeout = -2;  // the system's own setting
    float brightness = 1.0f;
};

ScreenPowerState& State() { return Engine::Current().Owned<ScreenPowerState>(); }

}  // namespace

void ScreenPower::SetSleepTimeout(int timeout) {
    State().sleepTimeout = timeout;
    if (timeout == kNeverSleep) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

int ScreenPower::SleepTimeout() { return State().sleepTimeout; }

void ScreenPower::SetBrightness(float brightness) { State().brightness = std::clamp(brightness, 0.0f, 1.0f); }

float ScreenPower::Brightness() { return State().brightness; }

}  // namespace vr360
