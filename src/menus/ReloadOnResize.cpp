/*
 * Remembers the screen size at Start and compares it each frame; once it differs and no alert is
 * showing, the current scene is loaded again by its own name.
 */
#include "menus/ReloadOnResize.h"

#include <string_view>

#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "menus/MenuSupport.h"

namespace vr360 {

namespace {
glm::ivec2 ScreenSize() { return {Screen::Width(), Screen::Height()}; }
}  // namespace

void ReloadOnResize::Start() { mBuiltFor = ScreenSize(); }

bool ReloadOnResize::AlertShown() const {
    const SceneObject* canvas = GetSceneObject();
    for (std::size_t i = 0; i < canvas->GetChildCount(); ++i) {
        const SceneObject* child = canvas->GetChild(i);
        const std::string_view name = child->GetName();
        // Alerts are recognised by name among the canvas's direct children, as with
        // "GogglesAlert", so a new alert that should hold back the reload needs a name with this
        // ending.
        if (!child->IsDestroyed() && child->IsActiveSelf() && name.ends_with("Alert")) return true;
    }
    return false;
}

void ReloadOnResize::Update() {
    if (mReloading || ScreenSize() == mBuiltFor || AlertShown()) return;
    // The load happens after the current frame, so this stops a further Update from asking for it
    // again.
    mReloading = true;
    menus::LoadScene(GetSceneObject()->GetScene()->GetName());
}

}  // namespace vr360
