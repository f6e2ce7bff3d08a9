#pragma once
// What the menu scenes share: writing a text whichever kind of text component an object
// carries, placing alerts, loading scenes and the goggles countdown.
//
// Threads: main thread only; needs a running Engine.

#include <functional>
#include <string>

#include "engine/scene/Object.h"

namespace vr360 {

class Behaviour;
class Scene;
class SceneObject;

namespace menus {

// Sets the text of the object's UI text or text holder; false when it has neither.
bool SetObjectText(SceneObject* object, std::string text);
// Places a freshly made alert under `parent` at local position (0, 0, 0), scale (1, 1, 1).
void PlaceUnder(SceneObject& alert, SceneObject* parent);
// Loads a scene by name, after the current frame.
void LoadScene(const std::string& name);

// The goggles countdown that Start opens with goggles on: the alert "GogglesAlert" made from
// `alertTemplate` under `canvas`; returns its "CountDown" text, none without a template.
ObjectRef ShowGogglesCountAlert(Scene& scene, const SceneObject* alertTemplate, SceneObject* canvas);
// One step of that countdown: shows `secondsLeft` and counts it down, or, at 0, opens the channel
// list. `again` schedules the next step one second later.
void GogglesCountDownStep(Behaviour& owner, int& secondsLeft, const ObjectRef& text, std::function<void()> again);

}  // namespace menus
}  // namespace vr360
