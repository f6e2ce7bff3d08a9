/*
 * Carries out the steps that the menu scenes have in common. The countdown is shared with the
 * caller: ShowGogglesCountAlert makes the alert and finds its text, then GogglesCountDownStep runs
 * once a second on the caller's own counter until it loads the channel list.
 */
#include "menus/MenuSupport.h"

#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Ui.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TextHolder.h"

namespace vr360::menus {

bool SetObjectText(SceneObject* object, std::string text) {
    if (object == nullptr) return false;
    // A text holder wins when the object carries both kinds.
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
    // Replaces whatever local position and scale the object had when it was instantiated.
    alert.GetTransform().SetLocalPosition(glm::vec3(0.0f));
    alert.GetTransform().SetLocalScale(glm::vec3(1.0f));
}

void LoadScene(const std::string& name) { Engine::Current().Scenes().LoadScene(name); }

ObjectRef ShowGogglesCountAlert(Scene& scene, const SceneObject* alertTemplate, SceneObject* canvas) {
    if (!alertTemplate) return {};
    SceneObject* alert = scene.Instantiate(*alertTemplate, canvas, InstancePlacement::KeepWorld);
    alert->SetName("GogglesAlert");
    PlaceUnder(*alert, canvas);
    // The path relies on the name set above and on a canvas object called "Canvas".
    return scene.Find("Canvas/GogglesAlert/CountDown");
}

void GogglesCountDownStep(Behaviour& owner, int& secondsLeft, const ObjectRef& text, std::function<void()> again) {
    // From 5, the calls show 5, 4, 3, 2 and 1, and the sixth, five seconds after the first, loads
    // the scene.
    if (secondsLeft < 1) {
        LoadScene(Constants::SCENE_NAME_CHANNEL);
        return;
    }
    SetObjectText(text.Get(), std::to_string(secondsLeft));
    --secondsLeft;
    owner.Invoke("GogglesAlertCountDown", 1.0f, std::move(again));
}

}  // namespace vr360::menus
