/*
 * Brackets a player test with resets of state that outlives a single engine: the stereo display
 * and the held head pose are reached through process-wide accessors.
 */
#include "support/PlayerSceneTestSupport.h"

#include <optional>

#include "engine/scene/EulerAngles.h"
#include "engine/scene/SceneManager.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/XrDisplay.h"
#include "scenes/SceneBuilders.h"

namespace vr360::test {

void PlayerSceneTest::SetUp() {
    EngineTest::SetUp();
    XrDisplay::Get().ResetForTests();
    HeadTracking::Get().Hold(QuatFromEulerDegrees({0.0f, 0.0f, 0.0f}));
    RegisterAllScenes(E().Scenes());
    E().Scenes().Register("TestStart", BuildBareScene);
    // Both registrations must come first, since "TestStart" is loaded by name.
    LoadAndRun("TestStart");
}

void PlayerSceneTest::TearDown() {
    HeadTracking::Get().Hold(std::nullopt);
    EngineTest::TearDown();
    XrDisplay::Get().ResetForTests();
}

}  // namespace vr360::test
