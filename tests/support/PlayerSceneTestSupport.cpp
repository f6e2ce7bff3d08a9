/*
 * Brings the base engine up before E() is used, then holds the head level and registers the
 * scenes, since LoadAndRun picks its scene by a registered name.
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
    HeadTracking::Current().Hold(QuatFromEulerDegrees({0.0f, 0.0f, 0.0f}));
    RegisterAllScenes(E().Scenes());
    E().Scenes().Register("TestStart", BuildBareScene);
    LoadAndRun("TestStart");
}

void PlayerSceneTest::TearDown() {
    EngineTest::TearDown();
}

}  // namespace vr360::test
