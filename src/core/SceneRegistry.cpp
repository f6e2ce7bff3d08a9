/*
 * Supplies the ordered scene names as one list, built on the first call and shared by reference
 * afterwards.
 */
#include "core/SceneRegistry.h"

#include "core/Constants.h"

namespace vr360 {

const std::vector<std::string>& BuildSceneList() {
    // Being local, it copies the Constants names when first asked for, not during start-up
    // initialisation.
    static const std::vector<std::string> scenes = {
        Constants::SCENE_NAME_MENU,          Constants::SCENE_NAME_SELECT_GYRO,
        Constants::SCENE_NAME_SELECT_VR,     Constants::SCENE_NAME_CHANNEL,
        Constants::SCENE_NAME_CONTENT,       Constants::SCENE_NAME_MOVIE_PLAYER,
        Constants::SCENE_NAME_SLIDESHOW_PLAYER, Constants::SCENE_NAME_VIRTUALTOUR_PLAYER,
        Constants::SCENE_NAME_HELP,          Constants::SCENE_NAME_LICENSE,
    };
    return scenes;
}

}  // namespace vr360
