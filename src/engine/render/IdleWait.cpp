/*
 * Turns the engine's idle time into a timeout for the window's event wait.
 */
#include "engine/render/IdleWait.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"

namespace vr360 {

bool WaitWhileIdle(Engine& engine, Graphics& graphics) {
    Window* window = graphics.GetWindow();
    if (!window || graphics.LastFrameDrawn()) return false;
    const std::optional<double> seconds = engine.IdleSeconds();
    // Rounded up so the wait does not end early: 0.0205 s gives 21 ms, 0 s gives 16, none gives
    // -1.
    const int milliseconds =
        seconds ? std::max(kFrameMilliseconds, static_cast<int>(std::ceil(*seconds * 1000.0))) : -1;
    window->WaitForEvents(milliseconds);
    return true;
}

}  // namespace vr360
