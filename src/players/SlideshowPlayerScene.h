#pragma once
// SlideshowPlayerScene: the script of "SlideshowPlayer". Shows the package's photos one at a
// time on the photo sphere: stepping back and forth with two buttons, or an automatic show that
// fades the view to white, changes the photo under the white, fades back in and waits the slide
// time before the next photo, wrapping after the last. Background music from the package plays
// with the show, or on its own through the sound button; both buttons drive one audio source,
// and the sound button's look says whether the music sounds (play starts it unless it plays,
// stopping the show stops it). One show runs at a time; a show that stops, by the play button
// or at a photo it cannot read, ends with a photo on view, never under the white.
//
// Frame tasks by name: "SetBgm" (loads the music), "FastPlaySlideshow" (the 2-second delay
// after play), "PlaySlideshow" (one step of the show; starts the next one while the show runs).
// A manual step waits for a step under way to end, then reads mIndex; its photo is decoded on
// the job runner and goes on the sphere in one frame.
//
// Threads: main thread only.

#include <vector>

#include "engine/gaze/ScreenFade.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Material.h"
#include "players/BasePlayerScene.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

class SlideshowPlayerScene : public BasePlayerScene {
    VR360_CLONEABLE(SlideshowPlayerScene)
public:
    static constexpr float kFirstStepDelaySeconds = 2.0f;

    // Scene-editor values.
    ObjectRef mBackButton;
    ObjectRef mPlayControlButton;
    std::vector<MaterialPtr> mPlayMaterials;
    ObjectRef mSoundButton;
    std::vector<MaterialPtr> mSoundMaterials;
    ObjectRef mBeforeButton;
    ObjectRef mAfterButton;
    ComponentRef<ScreenFade> mCameraFade;
    float mSlideTime = 5.0f;
    float mFadeTime = 1.0f;
    ComponentRef<AudioSource> mAudioSource;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override {
        BasePlayerScene::VisitRefs(visit);
        visit(mBackButton);
        visit(mPlayControlButton);
        visit(mSoundButton);
        visit(mBeforeButton);
        visit(mAfterButton);
        visit(mCameraFade);
        visit(mAudioSource);
    }

    void BackBtn_Click(SceneObject* senderObj);
    void BeforeBtn_Click(SceneObject* senderObj);
    void AfterBtn_Click(SceneObject* senderObj);
    void PlayControlButton_Click(SceneObject* senderObj);
    void SoundButton_Click(SceneObject* senderObj);

    bool IsPlaying() const { return mIsPlayFlg; }
    bool IsFading() const { return mIsFadeFlg; }
    bool IsSoundOn() const { return mIsSoundFlg; }

protected:
    // A manual step (waiting for the step before it, or decoding) is under way.
    bool PhotoStepPending() const override { return RunningTaskCount("ChangeTexture") > 0; }

private:
    // Decodes the photo at `index` (wrapped into the list), then shows it and moves mIndex past
    // it in one frame; `changed` tells whether it did.
    Task ChangeTexture(int index, bool& changed);
    // Puts a decoded photo of position `index` on the sphere and moves mIndex past it.
    void ApplyChange(int index, PixelImage image);
    Task ManualStep(bool forward);
    Task SetBgm();
    Task FastPlaySlideshow();
    Task PlaySlideshow();
    int WrapIndex(int index) const;
    // Ends the show (the play button's stop, or a photo the show cannot read): its delay, its
    // music (the sound button shows it off), the play button's look, and a fade it left under
    // way back to the photo on view. The step that runs is stopped by the caller.
    void StopShow(SceneObject* playButton);
    // Fades the view in when a fade-out's fade-in is still due.
    void ClearFade();
    // Sets the sound flag and gives the sound button its look.
    void ShowSound(bool on);
    void Leave();
    void SetLook(SceneObject* senderObj, const std::vector<MaterialPtr>& looks, std::size_t index);

    bool mIsPlayFlg = false;
    bool mIsFadeFlg = false;
    bool mIsSoundFlg = false;
    VrModeControllerCustom mVrModeController;
};

}  // namespace vr360
