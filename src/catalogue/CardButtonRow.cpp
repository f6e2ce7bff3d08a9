/*
 * Spreads the buttons that are present and active evenly about centreX, and gives each the label
 * belonging to the material it wears.
 */
#include "catalogue/CardButtonRow.h"

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/TextMesh.h"

namespace vr360 {

void CardButtonRow::Arrange() {
    std::vector<SceneObject*> shown;
    for (const ObjectRef& ref : buttons) {
        SceneObject* button = ref.Get();
        if (button && !button->IsDestroyed() && button->IsActiveSelf()) shown.push_back(button);
    }
    // Half the row's length left of the middle: with spacing 0.62 about 0, three buttons start at
    // -0.62 and two at -0.31. The size check keeps the unsigned subtraction from wrapping when
    // none is shown.
    const float first = centreX - 0.5f * spacing * static_cast<float>(shown.size() > 0 ? shown.size() - 1 : 0);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Transform& transform = shown[i]->GetTransform();
        glm::vec3 position = transform.GetLocalPosition();
        position.x = first + spacing * static_cast<float>(i);
        transform.SetLocalPosition(position);

        const auto* renderer = shown[i]->GetComponent<Renderer>();
        auto* label = shown[i]->FindChild("Label") ? shown[i]->FindChild("Label")->GetComponent<TextMesh>() : nullptr;
        // Such a button has already been placed; only its text is left alone.
        if (!renderer || !label) continue;
        for (const LookLabel& entry : labels) {
            // Set only on a change: a new text is laid out again.
            if (entry.look == renderer->GetSharedMaterial() && label->GetText() != entry.label) label->SetText(entry.label);
        }
    }
}

}  // namespace vr360
