/*
 * Polls the state of the demo's making and turns it into the line's text, where an empty string
 * means the line is hidden.
 */
#include "menus/DemoProgressLine.h"

#include "core/BackendSetup.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

void DemoProgressLine::Refresh() {
    Text* text = line.Get();
    if (!text) return;
    BackendSetup& setup = BackendSetup::Current();
    std::string shown;
    switch (setup.PollDemo()) {
        case BackendSetup::DemoState::Making:
            shown = DemoMakingText(setup.DemoProgress());
            // Update calls Refresh every frame as well, so this check keeps one delayed call
            // pending instead of adding another each frame.
            if (!IsInvoking("Refresh")) Invoke("Refresh", kRefreshSeconds, [this] { Refresh(); });
            break;
        case BackendSetup::DemoState::Failed: shown = "The demo catalogue could not be made."; break;
        case BackendSetup::DemoState::None:
        case BackendSetup::DemoState::Ready: break;
    }
    text->GetSceneObject()->SetActive(!shown.empty());
    if (!shown.empty() && text->GetText() != shown) text->SetText(std::move(shown));
}

}  // namespace vr360
