#pragma once
// Screen: the size of the screen (the window's drawable area) and its safe area, in pixels with
// the origin at the bottom left.
//
// The screen is the window of the current engine's Graphics, at the size the window last
// reported (when it opened and whenever it was resized). Without a window (headless runs, or no
// engine) the screen is kDefaultWidth × kDefaultHeight. On the desktop the safe area is the
// whole screen. Tests may override both for the current engine; an override wins over what the
// window reports until it is cleared or the engine goes.
//
// Threads: main thread only.

#include <optional>

#include <glm/vec2.hpp>

namespace vr360 {

// A rectangle: x, y of its bottom-left corner, width and height (pixels or fractions).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Screen {
public:
    static constexpr int kDefaultWidth = 1920;
    static constexpr int kDefaultHeight = 1080;

    static int Width();
    static int Height();
    static Rect SafeArea();

    // Tests: a fixed screen size and safe area of the current engine (none: back to the
    // window's).
    static void OverrideSize(std::optional<glm::ivec2> size);
    static void OverrideSafeArea(std::optional<Rect> safeArea);
};

}  // namespace vr360
