#pragma once
// ScreenPower: keeping the screen awake and its brightness, best effort.
//
// Sleep timeout: kNeverSleep (-1) keeps the screen on (SDL's screensaver switch is turned off);
// any other value lets the system decide again. Brightness 0..1 is recorded for the platform;
// on a desktop it is not applied, since SDL would change the whole display's gamma.
//
// Threads: main thread only. What was asked is kept per engine (the current one).

namespace vr360 {

class ScreenPower {
public:
    static constexpr int kNeverSleep = -1;

    static void SetSleepTimeout(int timeout);
    static int SleepTimeout();
    static void SetBrightness(float brightness);
    static float Brightness();
};

}  // namespace vr360
