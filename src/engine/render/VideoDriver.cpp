// ChooseVideoDriver on the Linux desktop: X11 or Wayland, whichever display is set.
#include "engine/render/VideoDriver.h"

#include <SDL.h>

#include <cstdlib>

namespace vr360 {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool ChooseVideoDriver(std::string& error) {
    const bool x11 = IsSet("DISPLAY"), wayland = IsSet("WAYLAND_DISPLAY");
    if (!x11 && !wayland) {
        error = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); run with --offscreen to draw without one";
        return false;
    }
    // Only the window systems that are there are tried: probing an absent one makes its
    // client library print complaints of its own before our one line.
    if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    return true;
}

bool LimitsFramesInFlight() { return true; }

}  // namespace vr360
