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
// themselves, so any scene can be the first one a test or script loads.
SceneObject* AddAppObject(Scene& scene);

// A scene that is only a camera: the stand-in for scenes whose content is not assembled yet.
void BuildBareScene(Scene& scene);

}  // namespace vr360
