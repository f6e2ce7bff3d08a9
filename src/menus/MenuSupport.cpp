#include "menus/MenuSupport.h"

#include "engine/Engine.h"
#include "engine/render/Ui.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TextHolder.h"

namespace vr360::menus {

bool IsBackKeyHeld() { return Input::HasBackKey() && Engine::Current().GetInput().GetBackKey(); }

bool SetObjectText(SceneObject* object, std::string text) {
    if (object == nullptr) return false;
    if (auto* holder = object->GetComponent<TextHolder>()) {
        holder->SetText(std::move(text));
        return true;
    }
    if (auto* uiText = object->GetComponent<Text>()) {
        uiText->SetText(std::move(text));
        return true;
    }
    return false;
}

void PlaceUnder(SceneObject& alert, SceneObject* parent) {
    alert.SetParent(parent, false);
    alert.GetTransform().SetLocalPosition(glm::vec3(0.0f));
    alert.GetTransform().SetLocalScale(glm::vec3(1.0f));
}

void LoadScene(const std::string& name) { Engine::Current().Scenes().LoadScene(name); }

}  // namespace vr360::menus
