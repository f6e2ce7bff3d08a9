#pragma once
// Scene assembly of the two photo players, "SlideshowPlayer" and "VirtualTourPlayer", on the
// shared player kit (PlayerSceneKit.h). Every value the scripts call a scene-editor value is
// set here.

namespace vr360 {

class Scene;

void BuildSlideshowPlayerScene(Scene& scene);
void BuildVirtualTourPlayerScene(Scene& scene);

namespace photoplayers {
inline constexpr float kSlideSeconds = 5.0f;
inline constexpr float kFadeSeconds = 1.0f;
inline constexpr float kHotspotSize = 0.6f;
}  // namespace photoplayers

}  // namespace vr360
