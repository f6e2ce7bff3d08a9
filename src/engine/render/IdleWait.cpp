#include "engine/render/IdleWait.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"

namespace vr360 {

bool WaitWhileIdle(Engine& engine, Graphics& graphics) {
    Window* window = graphics.GetWindow();
    if (!window || graphics.LastFrameDrawn()) return false;
    const std::optional<double> seconds = engine.IdleSeconds();
    if (seconds && *seconds <= 0.0) return false;
    window->WaitForEvents(seconds ? static_cast<int>(std::ceil(*seconds * 1000.0)) : -1);
    return true;
}

}  // namespace vr360
