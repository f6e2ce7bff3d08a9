/*
 * Connects scene names to the functions that fill a scene. RegisterAllScenes walks the names of
 * BuildSceneList and hands the SceneManager one builder for each, taken from a table keyed by
 * name. AddAppObject gives a scene the components that live across scenes, and BuildBareScene adds
 * just a tagged camera to them.
 */
#include "scenes/SceneBuilders.h"

#include <cassert>
#include <functional>
#include <map>

#include "core/AnalyticsManager.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "core/SceneRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "scenes/ListSceneBuilders.h"
#include "scenes/MenuSceneBuilders.h"
#include "scenes/PhotoPlayerSceneBuilders.h"
#include "scenes/PlayerSceneBuilders.h"
#include "vr/KeyboardFocus.h"

namespace vr360 {

SceneObject* AddAppObject(Scene& scene) {
    SceneObject* object = scene.CreateObject("AppObject");
    object->AddComponent<AppObject>();
    object->AddComponent<AnalyticsManager>();
    object->AddComponent<KeyboardFocus>();
    return object;
}

void BuildBareScene(Scene& scene) {
    AddAppObject(scene);
    scene.CreateObject("Main Camera")->SetTag("MainCamera");
}

void RegisterAllScenes(SceneManager& scenes) {
    // The builder of every scene of the build list (the player scenes are those of the play types).
    const std::map<std::string, std::function<void(Scene&)>> builders = {
        {Constants::SCENE_NAME_MENU, BuildMenuScene},
        {Constants::SCENE_NAME_SELECT_GYRO, BuildSelectGyroScene},
        {Constants::SCENE_NAME_SELECT_VR, BuildSelectVRScene},
        {Constants::SCENE_NAME_HELP, BuildHelpScene},
        {Constants::SCENE_NAME_LICENSE, BuildLicenseScene},
        {Constants::SCENE_NAME_CHANNEL, BuildChannelListScene},
        {Constants::SCENE_NAME_CONTENT, BuildContentListScene},
        {Constants::SCENE_NAME_MOVIE_PLAYER, BuildMoviePlayerScene},
        {Constants::SCENE_NAME_SLIDESHOW_PLAYER, BuildSlideshowPlayerScene},
        {Constants::SCENE_NAME_VIRTUALTOUR_PLAYER, BuildVirtualTourPlayerScene},
    };
    for (const std::string& name : BuildSceneList()) {
        auto it = builders.find(name);
        // A debug build stops here when a listed name has no builder. With NDEBUG the assert is
        // compiled out and the test below passes over that name, so it stays unregistered. A table
        // entry whose name is not in the build list is not registered either.
        assert(it != builders.end() && "a scene of the build list has no builder");
        if (it != builders.end()) scenes.Register(name, it->second);
    }
}

}  // namespace vr360
