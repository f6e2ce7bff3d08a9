#include "engine/ui/UiLayer.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/ui/UiBatch.h"
#include "engine/ui/UiSystem.h"

namespace vr360 {

void InstallUiLayer(Graphics& graphics) {
    Engine& engine = graphics.GetEngine();
    graphics.AddFrameHook(FramePhase::Late, [&engine] { UiSystem::ProcessPointer(engine.GetScene(), engine.GetInput()); });
    // The canvases are built before the frame is drawn (texts laid out, their glyphs in the
    // atlas), so the frame's digest sees them and the atlas goes to the GPU once.
    auto batch = std::make_shared<UiBatch>();
    graphics.AddDrawLayer(
        DrawOrder::kCanvases, [batch] { UiSystem::DrawBatch(*batch); },
        [&engine, batch](FrameSignature& signature) {
            UiSystem::BuildCanvases(engine.GetScene(), *batch);
            batch->AddToSignature(signature);
        });
}

}  // namespace vr360
