/*
 * Builds the scene name list in a fixed order, with the play-type table supplying the player
 * scenes in the middle, and hands the same list to every caller.
 */
#include "core/SceneRegistry.h"

#include "core/Constants.h"
#include "core/PlayTypes.h"

namespace vr360 {

const std::vector<std::string>& BuildSceneList() {
    static const std::vector<std::string> scenes = [] {
        // With the table's three rows the list holds 5 + 3 + 2 = 10 names; the menu must stay
        // first.
        std::vector<std::string> list = {
            Constants::SCENE_NAME_MENU,    Constants::SCENE_NAME_SELECT_GYRO, Constants::SCENE_NAME_SELECT_VR,
            Constants::SCENE_NAME_CHANNEL, Constants::SCENE_NAME_CONTENT,
        };
        // One player scene a play type.
        for (const PlayType& playType : PlayTypes()) list.push_back(playType.playerScene);
        list.push_back(Constants::SCENE_NAME_HELP);
        list.push_back(Constants::SCENE_NAME_LICENSE);
        return list;
    }();
    return scenes;
}

}  // namespace vr360
