#pragma once
// PlayerSceneTest: a headless engine test for the 3D players, with every scene of the app
// registered and the bare "TestStart" scene loaded first (the first AppObject is made there and
// restores the stored modes, so each test then sets the modes it starts from), the head held
// looking straight ahead, and the stereo display reset before and after each test.

#include "support/EngineTestSupport.h"

namespace vr360::test {

class PlayerSceneTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace vr360::test
