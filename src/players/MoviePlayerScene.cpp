/*
 * Runs the movie scene around a player that reports back through events: Start subscribes to the
 * first frame and to errors, and the loading alert goes when either arrives. mPlayFlg holds what
 * the user asked for, not what the player is doing at the moment. The play button and the
 * gear-button pause change it together with the button's look, and PlayStart applies it again
 * after the movie has started over. Update deals with the gear button, the reticle and the back
 * key.
 */
#include "players/MoviePlayerScene.h"

#include <glm/gtc/quaternion.hpp>

#include "core/AnalyticsManager.h"
#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/Reticle.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {

// Null both for an unset object and for one without a VRButton, so callers need a single test.
VRButton* ButtonOf(const ObjectRef& object) {
    SceneObject* o = object.Get();
    return o ? o->GetComponent<VRButton>() : nullptr;
}

void LoadScene(const std::string& name) { Engine::Current().Scenes().LoadScene(name); }

}  // namespace

void MoviePlayerScene::VisitRefs(RefVisitor& visit) {
    visit(mBackButton);
    visit(mPlayControlButton);
    visit(mVideoPlayer);
    visit(mLoardingAlertItemPrefab);
    visit(mCamera);
    visit(mReticle);
    visit(mAlertObj);
    visit(mPlayErrorAlertItemPrefab);
    visit(alertObj);
    visit(mErrorAlertObj);
}

void MoviePlayerScene::Awake() {
    // The finger-drag mode: no gaze selection in this scene, buttons are tapped.
    if (GazeSelects(AppObject::CurrentViewingMode())) return;
    if (SceneObject* camera = mCamera.Get()) {
        if (auto* raycaster = camera->GetComponent<EyeRaycaster>()) raycaster->SetEnabled(false);
    }
    // Hidden by its alpha rather than by SetActive, which Update calls on the reticle object as
    // the view moves.
    if (SceneObject* reticle = mReticle.Get()) {
        if (auto* image = reticle->GetComponent<Reticle>()) image->SetAlpha(0.0f);
    }
}

void MoviePlayerScene::Start() {
    if (VideoPlayer* player = mVideoPlayer.Get()) {
        // The restart raises OnFirstFrameReady again, so PlayStart runs once more and can apply a
        // pause made in between.
        player->OnEnd = [](VideoPlayer& p) {
            p.Stop();
            p.Play();
        };
    }
    AnalyticsManager::CustomEventOfViewName(Constants::SCENE_NAME_MOVIE_PLAYER);
    // Hidden until PlayStart, so there is nothing to press before the first frame.
    if (SceneObject* button = mPlayControlButton.Get()) button->SetActive(false);
    Scene& scene = *GetSceneObject()->GetScene();
    if (SceneObject* prefab = mLoardingAlertItemPrefab.Get()) {
        alertObj = scene.Instantiate(*prefab, mAlertObj.Get(), InstancePlacement::KeepWorld);
    }
    if (VideoPlayer* player = mVideoPlayer.Get()) {
        player->OnFirstFrameReady.Subscribe(*this, [this](VideoPlayer&) { PlayStart(); });
        player->OnError.Subscribe(*this, [this](VideoPlayer&, const std::string& reason) { ShowPlayError(reason); });
    }
    if (SceneObject* camera = mCamera.Get()) {
        // The yaw at the start, not renewed later: Update leaves the reticle alone while the
        // camera's yaw still equals it exactly.
        mDiffAnglesY = camera->GetTransform().GetLocalEulerAngles().y;
        if (SceneObject* reticle = camera->FindChild("VRCameraUI/GUIReticle")) mReticle = reticle;
    }
    StartTask("Init", Init());
    if (VRButton* back = ButtonOf(mBackButton)) back->callbackOnSelectComplete = [this](SceneObject* o) { BackBtn_Click(o); };
    if (VRButton* play = ButtonOf(mPlayControlButton)) {
        play->callbackOnSelectComplete = [this](SceneObject* o) { PlayControlBtn_Click(o); };
    }
}

void MoviePlayerScene::Update() {
    mVrModeController.PressedButtonAction([this] { ActionCallbackMethod(); });
    SceneObject* camera = mCamera.Get();
    if (!camera) return;
    const glm::vec3 angles = camera->GetTransform().GetLocalEulerAngles();
    if (angles.y != mDiffAnglesY) {
        if (SceneObject* reticle = mReticle.Get()) {
            // Both limits are inclusive. With the defaults 38 and 90, a pitch of 50 shows the
            // reticle and one of 10 hides it.
            reticle->SetActive(mStopButtomAngleX <= angles.x && angles.x <= mStopTopAngleX);
        }
    }
    if (BackKeyPressed()) {
        AppObject::movieURL().reset();
        AppObject::selectedContentDto().reset();
        LoadScene(Constants::SCENE_NAME_CONTENT);
    }
}

// Only VR mode has work here; otherwise the task ends without touching the controller. StartXR
// runs as a task of its own, and Init does not wait for it to finish.
Task MoviePlayerScene::Init() {
    if (AppObject::isVRMode()) {
        StartTask("StartXR", mVrModeController.StartXR());
        mVrModeController.EnterVR();
    }
    co_return;
}

void MoviePlayerScene::PlayStart() {
    if (SceneObject* button = mPlayControlButton.Get()) button->SetActive(true);
    // A pause pressed while the movie was starting over after its end found the player
    // reopening, where a pause does nothing: the movie holds at its new first frame, as the
    // button's paused look says.
    if (!mPlayFlg) {
        if (VideoPlayer* player = mVideoPlayer.Get()) player->Pause();
    }
    // The event comes again each time the movie starts over; the alert goes the first time.
    if (SceneObject* alert = alertObj.Get()) alert->Destroy();
    alertObj = nullptr;
}

// An index beyond the list leaves the look as it is, so a scene with fewer than two materials
// still plays and pauses.
void MoviePlayerScene::SetButtonLook(std::size_t index) {
    SceneObject* button = mPlayControlButton.Get();
    if (!button || index >= materials.size()) return;
    if (auto* renderer = button->GetComponent<Renderer>()) renderer->SetSharedMaterial(materials[index]);
}

// The flag flips last, so both branches read the state from before the press. It flips even
// without a player, which keeps it in step with the button's look.
void MoviePlayerScene::PlayControlBtn_Click(SceneObject* /*senderObj*/) {
    VideoPlayer* player = mVideoPlayer.Get();
    if (mPlayFlg) {
        if (player) player->Pause();
        SetButtonLook(0);
    } else {
        if (player) player->Play();
        SetButtonLook(1);
    }
    mPlayFlg = !mPlayFlg;
}

// A one-way pause: a second press changes nothing, and playback resumes through the play button.
// The flag, the player and the look must change together here as they do in PlayControlBtn_Click.
void MoviePlayerScene::ActionCallbackMethod() {
    mPlayFlg = false;
    if (VideoPlayer* player = mVideoPlayer.Get()) player->Pause();
    SetButtonLook(0);
}

// Unlike the back key in Update, this leaves AppObject::selectedContentDto as it is.
void MoviePlayerScene::BackBtn_Click(SceneObject* /*senderObj*/) {
    AppObject::movieURL().reset();
    LoadScene(Constants::SCENE_NAME_CONTENT);
}

void MoviePlayerScene::ShowPlayError(const std::string& reason) {
    Log::Info("MoviePlayer: the movie cannot be played: " + reason);
    // Done on every report, ahead of the once-only test and even when no error prefab is set, so
    // the loading alert does not outlast a failure.
    if (SceneObject* alert = alertObj.Get()) alert->Destroy();
    alertObj = nullptr;
    // One alert per scene: a closed alert does not come back with a later report.
    if (mErrorShown) return;
    mErrorShown = true;
    SceneObject* prefab = mPlayErrorAlertItemPrefab.Get();
    if (!prefab) return;
    SceneObject* alert = GetSceneObject()->GetScene()->Instantiate(*prefab, mAlertObj.Get(), InstancePlacement::KeepWorld);
    mErrorAlertObj = alert;
    // The report may come after the user has turned away from where the loading alert stood:
    // the alert turns with the view's heading about the viewer, so it is seen.
    if (SceneObject* camera = mCamera.Get()) {
        // Only the heading is taken; pitch and roll are left out so that the alert stays level.
        const float heading = camera->GetTransform().GetEulerAngles().y;
        const glm::quat turn = glm::angleAxis(glm::radians(heading), glm::vec3(0.0f, 1.0f, 0.0f));
        Transform& t = alert->GetTransform();
        // Position and rotation take the same turn, so the alert keeps its distance, height and
        // facing. With a heading of 90 degrees, an alert at (0, 0, 2) moves to (2, 0, 0). The turn
        // is about the world's origin, which presumes that the viewer stands there.
        t.SetPosition(turn * t.GetPosition());
        t.SetRotation(turn * t.GetRotation());
    }
    if (SceneObject* close = alert->FindChild("CloseButton")) {
        if (auto* button = close->GetComponent<VRButton>()) {
            button->callbackOnSelectComplete = [this](SceneObject* o) { CloseBtn_Click(o); };
        }
    }
}

void MoviePlayerScene::CloseBtn_Click(SceneObject* /*senderObj*/) {
    if (SceneObject* alert = mErrorAlertObj.Get()) alert->Destroy();
    mErrorAlertObj = nullptr;
}

}  // namespace vr360
