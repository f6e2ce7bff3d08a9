#include "engine/ui/UiLayer.h"

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/ui/UiSystem.h"

namespace vr360 {

void InstallUiLayer(Graphics& graphics) {
    Engine& engine = graphics.GetEngine();
    graphics.AddFrameHook(FramePhase::Late, [&engine] { UiSystem::ProcessPointer(engine.GetScene(), engine.GetInput()); });
    graphics.AddDrawLayer(DrawOrder::kCanvases, [&engine] { UiSystem::DrawCanvases(engine.GetScene()); });
}

}  // namespace vr360
