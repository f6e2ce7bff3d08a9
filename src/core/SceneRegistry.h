#pragma once
// The app's scenes, in build order: "Menu" opens first.

#include <string>
#include <vector>

namespace vr360 {

const std::vector<std::string>& BuildSceneList();

}  // namespace vr360
