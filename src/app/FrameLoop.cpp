// The desktop's frame loop: the frames back to back; each frame paces itself (the window's swap,
// or a sleep to the next tick when headless).
#include "app/FrameLoop.h"

namespace vr360 {

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool FrameLoopPacesFrames() { return false; }

}  // namespace vr360
