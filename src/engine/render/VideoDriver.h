#pragma once
// ChooseVideoDriver: which of SDL's video drivers a window that is to be seen opens with, one
// implementation a platform (VideoDriver.cpp: X11 or Wayland, whichever is there;
// web/VideoDriver.cpp: the page's canvas).
//
// Threads: main thread, before SDL's video starts. Failure: false with `error` saying why no
// window can be seen (no display), which the caller reports as is.

#include <string>

namespace vr360 {

bool ChooseVideoDriver(std::string& error);

}  // namespace vr360
