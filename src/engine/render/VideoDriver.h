#pragma once
// What the window takes from its platform, one implementation a platform (VideoDriver.cpp: the
// Linux desktop; web/VideoDriver.cpp: the page's canvas). ChooseVideoDriver: which of SDL's
// video drivers a window that is to be seen opens with. LimitsFramesInFlight: whether a swap
// waits for the GPU to finish older frames.
//
// Threads: main thread, before SDL's video starts. Failure: false with `error` saying why no
// window can be seen (no display), which the caller reports as is.

#include <string>

namespace vr360 {

bool ChooseVideoDriver(std::string& error);

// True on the desktop, where the driver queues frames without bound; the browser presents
// frames itself, and WebGL allows no waiting on a fence.
bool LimitsFramesInFlight();

}  // namespace vr360
