#pragma once
// Scene assembly: one builder per scene, registered under the scene's name.

#include <string>

namespace vr360 {

class Scene;
class SceneManager;
class SceneObject;

// Registers the builder of every scene of the build list.
void RegisterAllScenes(SceneManager& scenes);

// Every scene carries an "AppObject"; the first one made survives, later copies remove
// themselves, so any scene can be the first one a test or script loads. It also carries the
// keyboard focus (vr/KeyboardFocus.h), which so lives across scene loads.
SceneObject* AddAppObject(Scene& scene);

// A scene that is only the AppObject and a camera: a neutral place to start from (tests and
// scripts load it before the scene they look at).
void BuildBareScene(Scene& scene);

}  // namespace vr360
