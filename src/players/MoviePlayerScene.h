#pragma once
// MoviePlayerScene: the script of "MoviePlayer". Plays one 360-degree movie on the inside of the
// sphere around the camera, streamed (http/https) or from a downloaded file ("file://"), with
// a loading alert until the first frame is on screen, one play/pause button, a back button,
// the back key, the gear-button pause in the head-mounted mode and endless repetition.
//
// The video player takes AppObject::movieURL() as its source when the scene is built (the
// builder sets it) and plays by itself. When the player reports that the movie cannot be
// played (unreachable stream, missing or undecodable file, refused source), the loading alert
// gives way to the "PlayErrorAlert" with its "CloseButton"; back keeps working.
//
// Threads: main thread only. The player's events, the button callbacks and the frame task all
// run on it.

#include <string>
#include <vector>

#include "engine/media/VideoPlayer.h"
#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

class MoviePlayerScene : public Behaviour {
    VR360_CLONEABLE(MoviePlayerScene)
public:
    ObjectRef mBackButton;
    ObjectRef mPlayControlButton;
    // Looks of the play/pause button: [0] while paused, [1] while playing.
    std::vector<MaterialPtr> materials;
    Ref<VideoPlayer> mVideoPlayer;
    ObjectRef mLoardingAlertItemPrefab;
    float mStopTopAngleX = 90.0f;
    float mStopButtomAngleX = 38.0f;
    ObjectRef mCamera;
    ObjectRef mReticle;
    ObjectRef mAlertObj;
    // The alert that replaces the loading alert when the movie cannot be played; its button
    // "CloseButton" closes it.
    ObjectRef mPlayErrorAlertItemPrefab;

    void Awake() override;
    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override;

    void PlayStart();
    void PlayControlBtn_Click(SceneObject* senderObj);
    void ActionCallbackMethod();
    void BackBtn_Click(SceneObject* senderObj);
    void CloseBtn_Click(SceneObject* senderObj);

    bool PlayFlg() const { return mPlayFlg; }
    SceneObject* LoadingAlert() const { return alertObj.Get(); }
    SceneObject* ErrorAlert() const { return mErrorAlertObj.Get(); }

private:
    Task Init();
    void ShowPlayError(const std::string& reason);
    void SetButtonLook(std::size_t index);

    float mDiffAnglesY = 0.0f;
    ObjectRef alertObj;
    ObjectRef mErrorAlertObj;
    bool mErrorShown = false;
    bool mPlayFlg = true;
    VrModeControllerCustom mVrModeController;
};

}  // namespace vr360
