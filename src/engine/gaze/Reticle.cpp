/*
 * Stores the reticle's opacity, clamped to 0 to 1, and its distance, with a default for misses.
 */
#include "engine/gaze/Reticle.h"

#include <algorithm>

namespace vr360 {

void Reticle::SetAlpha(float alpha) { mAlpha = std::clamp(alpha, 0.0f, 1.0f); }

void Reticle::PlaceAt(std::optional<float> hitDistanceMeters) {
    mDistanceMeters = hitDistanceMeters.value_or(DefaultDistanceMeters);
}

}  // namespace vr360
