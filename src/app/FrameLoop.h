#pragma once
// The app's frame loop, one implementation a platform: on the desktop (FrameLoop.cpp) a loop
// that runs the frames to the end and returns the exit code; in the browser (web/FrameLoop.cpp)
// the page's animation frames, since a page that does not return to the browser draws nothing:
// RunFrameLoop returns at once there and the frames run after it.
//
// Threads: main thread only. Ownership: the loop keeps `frame` and `finish` (and whatever they
// hold) until the last frame has run.

#include <functional>

namespace vr360 {

// Runs `frame` until it returns false, then `finish`, whose value is the exit code.
int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish);

// Whether the loop paces the frames itself (the browser's animation frames), so that a frame
// neither sleeps to the next tick nor waits for input.
bool FrameLoopPacesFrames();

}  // namespace vr360
