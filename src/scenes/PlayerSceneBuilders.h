#pragma once
// Builders of the 3D player scenes, assembled from PlayerSceneKit.

namespace vr360 {

class Scene;

// "MoviePlayer": the movie sphere, the bar with "BackButton" and "PlayControlButton", the
// loading alert and the "PlayErrorAlert" with its "CloseButton" under "AlertObject".
void BuildMoviePlayerScene(Scene& scene);

}  // namespace vr360
