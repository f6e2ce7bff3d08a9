#pragma once
// Reticle: the dot drawn at the gaze point, on the camera (or a child of it) that casts the gaze
// ray. The raycaster places it at the distance of what the ray hits, or at DefaultDistanceMeters
// when it hits nothing. Alpha 0 hides it; the radial ring is drawn around it.
//
// Threads: main thread only.

#include <optional>

#include "engine/scene/Component.h"

namespace vr360 {

class Reticle : public Component {
    VR360_CLONEABLE(Reticle)
public:
    static constexpr float kDefaultDistanceMeters = 10.0f;

    float DefaultDistanceMeters = kDefaultDistanceMeters;

    void SetAlpha(float alpha);
    float GetAlpha() const { return mAlpha; }
    float DistanceMeters() const { return mDistanceMeters; }

    // The raycaster: where the gaze ray ended this frame (none: it hit nothing).
    void PlaceAt(std::optional<float> hitDistanceMeters);

private:
    float mAlpha = 1.0f;
    float mDistanceMeters = kDefaultDistanceMeters;
};

}  // namespace vr360
