#pragma once
// Reticle: the dot drawn at the gaze point, on the camera (or a child of it) that casts the gaze
// ray. The raycaster places it at the distance of what the ray hits, or at DefaultDistanceMeters
// when it hits nothing; the stereo view draws it at that depth in each eye. Alpha 0 hides it;
// the radial ring is drawn around it.
//
// Its size is a setting of the scene, given twice because the two ways of looking differ:
// through a viewer's lenses as an angle of the eye's view (it stays the same size to the eye
// whatever the phone's resolution), and on a hand-held screen as a share of the screen's
// shorter side. The dot and the ring's width follow the ring's diameter.
//
// Threads: main thread only.

#include <optional>

#include "engine/scene/Component.h"

namespace vr360 {

class Reticle : public Component {
    VR360_CLONEABLE(Reticle)
public:
    static constexpr float kDefaultDistanceMeters = 10.0f;
    static constexpr float kDefaultRingDiameterDegrees = 10.0f;
    static constexpr float kDefaultRingDiameterScreenShare = 0.07f;
    // The dot's diameter and the ring's width, as shares of the ring's outer diameter.
    static constexpr float kDotShare = 0.14f;
    static constexpr float kRingWidthShare = 0.12f;

    float DefaultDistanceMeters = kDefaultDistanceMeters;
    float RingDiameterDegrees = kDefaultRingDiameterDegrees;
    float RingDiameterScreenShare = kDefaultRingDiameterScreenShare;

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
