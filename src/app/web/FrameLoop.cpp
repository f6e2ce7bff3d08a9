// The browser's frame loop: one frame a browser animation frame (emscripten's main loop). When
// the run ends the loop stops and the exit code goes to the console ("vr360: exit N"), where the
// page's tests read it; the page stays as it is, its last frame on show.
#include "app/FrameLoop.h"

#include <emscripten.h>

#include <cstdio>
#include <memory>

namespace vr360 {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
};

void Step(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    std::printf("vr360: exit %d\n", loop->finish());
    std::fflush(stdout);
    // The run is kept: a page has no end, and its last frame stays on show.
}

}  // namespace

int RunFrameLoop(std::function<bool()> frame, std::function<int()> finish) {
    // The frames run after main has returned: the loop owns what they use.
    auto* loop = new Loop{std::move(frame), std::move(finish)};
    emscripten_set_main_loop_arg(Step, loop, 0, false);
    return 0;
}

bool FrameLoopPacesFrames() { return true; }

}  // namespace vr360
