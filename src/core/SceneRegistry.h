#pragma once
// The app's scenes, in build order: "Menu" opens first; the player scenes come from the
// play-type table (core/PlayTypes.h), one for each play type.

#include <string>
#include <vector>

namespace vr360 {

const std::vector<std::string>& BuildSceneList();

}  // namespace vr360
