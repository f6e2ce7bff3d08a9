// The window's platform in the browser: SDL's one driver there draws into the page's canvas,
// and the browser paces and presents the frames.
#include "engine/render/VideoDriver.h"

namespace vr360 {

bool ChooseVideoDriver(std::string&) { return true; }

bool LimitsFramesInFlight() { return false; }

}  // namespace vr360
