/*
 * Copies the control's interactable state into the tint of the images and texts below it,
 * overwriting whatever tint they had.
 */
#include "menus/DimWhenDisabled.h"

#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

namespace {
// Starts at the children, so the object passed in keeps its own tint and the control's plate is
// left to the control.
void TintTree(SceneObject* object, const glm::vec4& tint) {
    for (std::size_t i = 0; i < object->GetChildCount(); ++i) {
        SceneObject* child = object->GetChild(i);
        for (Image* image : child->GetComponents<Image>()) image->tint = tint;
        for (Text* text : child->GetComponents<Text>()) text->tint = tint;
        TintTree(child, tint);
    }
}
}  // namespace

void DimWhenDisabled::Apply() {
    const Selectable* control = GetSceneObject()->GetComponent<Selectable>();
    if (!control) return;
    TintTree(GetSceneObject(), control->IsInteractable() ? glm::vec4(1.0f) : disabledTint);
}

}  // namespace vr360
