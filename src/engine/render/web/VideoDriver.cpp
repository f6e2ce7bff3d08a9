// ChooseVideoDriver in the browser: SDL's one driver there draws into the page's canvas.
#include "engine/render/VideoDriver.h"

namespace vr360 {

bool ChooseVideoDriver(std::string&) { return true; }

}  // namespace vr360
