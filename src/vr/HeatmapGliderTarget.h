#pragma once
// HeatmapGliderTarget: jumps to a random world position in the cube of half-edge m_Area around
// the origin when it starts and then every m_ChangeFreq seconds, as long as it lives.
//
// Threads: main thread only.

#include <random>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class HeatmapGliderTarget : public Behaviour {
    VR360_CLONEABLE(HeatmapGliderTarget)
public:
    float m_Area = 100.0f;
    float m_ChangeFreq = 3.0f;

    void Start() override;
    // Seeds the draws (tests); otherwise they come from the system's entropy.
    void Seed(unsigned seed) { mRandom.seed(seed); }

private:
    void Jump();
    float Range(float lo, float hi);
    Task MoveAfterWait();

    std::mt19937 mRandom{std::random_device{}()};
};

}  // namespace vr360
