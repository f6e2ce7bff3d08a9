/*
 * Counts how long a started movie has been held for data and shows a turning sign once the wait is
 * long enough.
 */
#include "players/BufferingSign.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace vr360 {

void BufferingSign::Start() {
    if (SceneObject* sign = mSign.Get()) sign->SetActive(false);
}

bool BufferingSign::IsShown() const {
    const SceneObject* sign = mSign.Get();
    return sign && sign->IsActiveInHierarchy();
}

void BufferingSign::Update() {
    const VideoPlayer* player = mVideoPlayer.Get();
    const bool waiting = player && player->HasFirstFrame() && player->IsPlaying() && player->IsBuffering();
    const float step = Engine::Current().GetClock().DeltaTime();
    // A frame without waiting sets the count back to zero, so only an unbroken wait adds up: with
    // frames of 0.2 s the sign is still off after the first (0.2) and on after the second (0.4).
    mWaited = waiting ? mWaited + step : 0.0f;
    const bool show = waiting && mWaited >= kShowAfterSeconds;
    SceneObject* sign = mSign.Get();
    if (!sign) return;
    if (sign->IsActiveSelf() != show) sign->SetActive(show);
    if (!show) return;
    mAngle = std::fmod(mAngle + kTurnDegreesPerSecond * step, 360.0f);
    if (SceneObject* spinner = mSpinner.Get()) spinner->GetTransform().SetLocalEulerAngles(glm::vec3(0.0f, 0.0f, -mAngle));
}

}  // namespace vr360
