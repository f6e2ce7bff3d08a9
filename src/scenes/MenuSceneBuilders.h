#pragma once
// Assembly of the 2D menu scenes: "Menu", "SelectGyro", "SelectVR", "Help" and "License".

namespace vr360 {

class Scene;

void BuildMenuScene(Scene& scene);
void BuildSelectGyroScene(Scene& scene);
void BuildSelectVRScene(Scene& scene);
void BuildHelpScene(Scene& scene);
void BuildLicenseScene(Scene& scene);

// The countdown length the menu and "SelectVR" are built with (seconds).
inline constexpr int kGogglesCountDownSeconds = 5;

}  // namespace vr360
