/*
 * Each frame a press of R recenters at once, and the mode then decides which gesture is followed:
 * the floor gaze in VR mode, taps and clicks otherwise. Each branch first drops what the other
 * left pending, so no gesture is carried across a mode switch. Both gestures end in Recenter, and
 * FaceHeading turns either the head tracking or the camera's own transform.
 */
#include "vr/RecenterView.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/render/Camera.h"
#include "engine/render/Collider.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiSystem.h"
#include "engine/xr/HeadTracking.h"
#include "engine/xr/TrackedCamera.h"
#include "vr/CameraRotateGesture.h"
#include "vr/VRButton.h"

namespace vr360 {

void RecenterView::Update() {
    if (Engine::Current().GetInput().GetKeyDown(Key::R)) Recenter();
    if (AppObject::isVRMode()) {
        mFinger.reset();
        mDown.reset();
        mLastTap.reset();
        FollowFloorGaze();
    } else {
        EndFloorGaze();
        FollowTaps();
    }
}

void RecenterView::OnDisable() {
    EndFloorGaze();
    // Subscription id 0 means none; the next floor gaze subscribes again after a disable.
    if (RadialTimer* timer = Timer(); timer && mRingSubscription) timer->OnSelectionComplete.Unsubscribe(mRingSubscription);
    mRingSubscription = 0;
}

void RecenterView::FaceHeading(float degrees, std::optional<float> pitchDown) {
    if (auto* tracked = GetSceneObject()->GetComponent<TrackedCamera>(); tracked && tracked->IsEnabled()) {
        HeadTracking::Current().TurnHeadingTo(degrees);
        // Shown in this frame, whichever of the two ran first.
        tracked->Update();
        return;
    }
    Transform& transform = GetTransform();
    const glm::vec3 angles = transform.GetLocalEulerAngles();
    // An absent pitchDown keeps the current pitch; roll is always levelled to 0.
    transform.SetLocalEulerAngles(glm::vec3(pitchDown.value_or(angles.x), degrees, 0.0f));
    if (auto* drag = GetSceneObject()->GetComponent<CameraRotateGesture>()) drag->preAngleY = transform.GetLocalEulerAngles().y;
}

void RecenterView::FollowTaps() {
    const Input& input = Engine::Current().GetInput();
    const double now = Engine::Current().GetClock().Time();
    if (input.TouchCount() > 1) {
        // A pinch or a second finger is no tap.
        mFinger.reset();
        mDown.reset();
        mLastTap.reset();
        return;
    }
    for (const Touch& touch : input.Touches()) {
        if (touch.phase == TouchPhase::Began) {
            mFinger = touch.fingerId;
            mDown = Press{touch.position, now};
        } else if (mFinger && touch.fingerId == *mFinger && (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)) {
            // Copied before the reset, because PressEnded still needs where and when the press
            // began. A cancelled touch is cleared the same way but never counts as a tap.
            const std::optional<Press> down = mDown;
            mFinger.reset();
            mDown.reset();
            if (down && touch.phase == TouchPhase::Ended) PressEnded(*down, touch.position);
        }
    }
    // The desktop's left mouse button is one more finger, unless a touch is under way.
    if (mFinger) return;
    if (input.GetMouseButtonDown(MouseButton::Left)) {
        mMouseDown = true;
        mDown = Press{input.MousePosition(), now};
    } else if (mMouseDown && !input.GetMouseButton(MouseButton::Left)) {
        mMouseDown = false;
        const std::optional<Press> down = mDown;
        mDown.reset();
        // Without a stored press, as after a second finger cleared it, the release counts for
        // nothing.
        if (down) PressEnded(*down, input.MousePosition());
    }
}

void RecenterView::PressEnded(const Press& press, glm::vec2 at) {
    const double now = Engine::Current().GetClock().Time();
    // On a 1920 x 1080 screen the slack is 0.04 * 1080 = 43.2 pixels.
    const float slack = kTapSlack * static_cast<float>(std::min(Screen::Width(), Screen::Height()));
    // The control test comes last, so its raycast runs only for presses already short and still
    // enough.
    const bool tap = now - press.time <= kTapSeconds && glm::distance(press.at, at) <= slack && !IsOnControl(at);
    if (!tap) {
        mLastTap.reset();
        return;
    }
    // Time runs from release to release: taps let go at 10.0 s and 10.35 s pair up, at 10.5 s the
    // second only starts a new pair.
    if (mLastTap && now - mLastTap->time <= kDoubleTapSeconds && glm::distance(mLastTap->at, at) <= slack) {
        mLastTap.reset();
        Recenter();
        return;
    }
    mLastTap = Press{at, now};
}

bool RecenterView::IsOnControl(glm::vec2 screenPixel) const {
    Scene& scene = *GetScene();
    if (UiSystem::IsPointerOverUi(scene, screenPixel)) return true;
    const Camera* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) camera = Camera::Main();
    if (!camera) return false;
    const auto hit = Physics::Raycast(camera->ScreenPointToRay(screenPixel));
    const SceneObject* object = hit && hit->collider ? hit->collider->GetSceneObject() : nullptr;
    // Buttons, and what a gaze or a finger works on besides them (the movie's seek bar).
    return object && (object->GetComponent<VRButton>() || object->GetComponent<GazeTarget>());
}

RadialTimer* RecenterView::Timer() const { return GetSceneObject()->GetComponent<RadialTimer>(); }

void RecenterView::FollowFloorGaze() {
    RadialTimer* timer = Timer();
    const auto* ray = GetSceneObject()->GetComponent<EyeRaycaster>();
    if (!timer || !ray || !ray->IsActiveAndEnabled()) {
        EndFloorGaze();
        return;
    }
    const glm::vec3 forward = GetTransform().GetRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    // Rounding can push the value just past 1, where asin gives NaN, hence the clamp. A forward.y
    // of -0.96 gives about 74 degrees down, enough for the floor.
    const float down = glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
    // The gaze must rise above 72 - 8 = 64 degrees to rearm, so jitter around 72 cannot recenter
    // again and again.
    if (down < kFloorPitchDegrees - kFloorLeaveDegrees) mFloorDone = false;
    if (down < kFloorPitchDegrees || ray->CurrentTarget() || mFloorDone) {
        EndFloorGaze();
        return;
    }
    // Show is called once per fill, not on every frame of it.
    if (mFloorRing) return;
    if (!mRingSubscription) {
        const ComponentRef<RecenterView> self(this);
        mRingSubscription = timer->OnSelectionComplete.Subscribe(*this, [self] {
            RecenterView* view = self.Get();
            // Completions that come while the floor gaze is not filling the ring are ignored.
            if (!view || !view->mFloorRing) return;
            view->EndFloorGaze();
            // Turning the heading leaves the gaze on the floor, so without this the next frame
            // would start the ring again.
            view->mFloorDone = true;
            view->Recenter();
        });
    }
    timer->Show();
    mFloorRing = true;
}

void RecenterView::EndFloorGaze() {
    // Runs on every frame outside VR mode, so the ring is hidden only if the floor gaze had shown
    // it.
    if (!mFloorRing) return;
    mFloorRing = false;
    if (RadialTimer* timer = Timer()) timer->Hide();
}

}  // namespace vr360
