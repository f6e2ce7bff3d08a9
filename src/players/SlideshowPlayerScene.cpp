#include "players/SlideshowPlayerScene.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "core/AnalyticsManager.h"
#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/media/AudioClipRequest.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "package/PackageFiles.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {
const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

void SlideshowPlayerScene::Start() {
    mBasaVrModeController = &mVrModeController;
    BasePlayerScene::Start();
    AnalyticsManager::CustomEventOfViewName(Constants::SCENE_NAME_SLIDESHOW_PLAYER);
    StartTask("SetBgm", SetBgm());
    // The buttons keep their callbacks after Start returns, so each callback holds its own copy of
    // this reference and looks it up at the click; when the script is gone, the click does
    // nothing.
    ComponentRef<SlideshowPlayerScene> self(this);
    auto bind = [&self](const ObjectRef& button, void (SlideshowPlayerScene::*handler)(SceneObject*)) {
        SceneObject* object = button.Get();
        VRButton* vrButton = object ? object->GetComponent<VRButton>() : nullptr;
        if (!vrButton) return;
        vrButton->callbackOnSelectComplete = [self, handler](SceneObject* sender) {
            if (SlideshowPlayerScene* scene = self.Get()) (scene->*handler)(sender);
        };
    };
    bind(mBackButton, &SlideshowPlayerScene::BackBtn_Click);
    bind(mBeforeButton, &SlideshowPlayerScene::BeforeBtn_Click);
    bind(mAfterButton, &SlideshowPlayerScene::AfterBtn_Click);
    bind(mPlayControlButton, &SlideshowPlayerScene::PlayControlButton_Click);
    bind(mSoundButton, &SlideshowPlayerScene::SoundButton_Click);
}

void SlideshowPlayerScene::Update() {
    mVrModeController.PressedButton();
    if (BackKeyPressed()) Leave();
}

void SlideshowPlayerScene::Leave() {
    AppObject::movieURL().reset();
    AppObject::selectedContentDto().reset();
    Engine::Current().Scenes().LoadScene(Constants::SCENE_NAME_CONTENT);
}

void SlideshowPlayerScene::BackBtn_Click(SceneObject*) { Leave(); }

void SlideshowPlayerScene::AfterBtn_Click(SceneObject*) { StartTask("ChangeTexture", ManualStep(true)); }

void SlideshowPlayerScene::BeforeBtn_Click(SceneObject*) { StartTask("ChangeTexture", ManualStep(false)); }

Task SlideshowPlayerScene::ManualStep(bool forward) {
    // Steps run one after the other: each reads mIndex once the one before has moved it.
    auto idle = [this] { return !PhotoBusy(); };
    co_await Until{idle};
    const int n = static_cast<int>(mSlideshowOrderSort.size());
    if (n == 0) co_return;
    int index = mIndex;
    if (!forward) {
        // mIndex is the position after the photo on view, so the one before it is two back.
        if (mIndex >= 2) {
            // With five photos and mIndex 3, photo 2 is on view: back asks for 1, and ApplyChange
            // then sets mIndex to 2.
            index = mIndex - 2;
        } else if (mIndex == 1) {
            // mIndex 1 means photo 0 is on view, so back wraps to the last one, 4 of five.
            index = n - 1;
        } else {
            // mIndex 0 means it wrapped after the last photo, 4 of five, so back asks for 3.
            index = n - 2;
        }
    }
    bool changed = false;
    co_await ChangeTexture(index, changed);
}

int SlideshowPlayerScene::WrapIndex(int index) const {
    // A show of one photo stepped backwards asks for position -1: it shows its one photo.
    const int n = static_cast<int>(mSlideshowOrderSort.size());
    // In C++ the remainder keeps the sign: -1 % 5 is -1, and adding n before the second remainder
    // gives 4. n must not be 0, so callers leave early on an empty list.
    return ((index % n) + n) % n;
}

Task SlideshowPlayerScene::ChangeTexture(int index, bool& changed) {
    changed = false;
    if (mSlideshowOrderSort.empty()) co_return;
    index = WrapIndex(index);
    SetPhotoBusy(true);
    std::optional<PixelImage> image;
    co_await DecodePackagePhoto(mSlideshowOrderSort[index].FileName(), image);
    // No await stands between this and ApplyChange, so a waiting step cannot run in between and
    // read an mIndex that has not moved yet.
    SetPhotoBusy(false);
    // A photo that cannot be read leaves the one on view and mIndex as they are.
    if (!image) co_return;
    ApplyChange(index, std::move(*image));
    changed = true;
}

void SlideshowPlayerScene::ApplyChange(int index, PixelImage image) {
    ShowPhoto(std::move(image));
    const int n = static_cast<int>(mSlideshowOrderSort.size());
    // After photo 4 of five the next position is 0. The index must already lie inside the list;
    // both callers wrap it first.
    mIndex = index + 1 < n ? index + 1 : 0;
}

void SlideshowPlayerScene::SetLook(SceneObject* senderObj, const std::vector<MaterialPtr>& looks, std::size_t index) {
    if (!senderObj || index >= looks.size()) return;
    if (auto* renderer = senderObj->GetComponent<Renderer>()) renderer->SetSharedMaterial(looks[index]);
}

void SlideshowPlayerScene::PlayControlButton_Click(SceneObject* senderObj) {
    if (ScreenFade* fade = mCameraFade.Get()) fade->FadeColour = kWhite;
    if (mIsPlayFlg) {
        StopTask("PlaySlideshow");
        StopShow(senderObj);
        return;
    }
    // One show at a time: nothing of an earlier one may still be waiting to step.
    StopTask("FastPlaySlideshow");
    StopTask("PlaySlideshow");
    AudioSource* audio = mAudioSource.Get();
    // Music the sound button started plays on rather than starting again from its beginning.
    if (audio && !audio->IsPlaying()) audio->Play();
    ShowSound(audio && audio->IsPlaying());
    mIsPlayFlg = true;
    SetLook(senderObj, mPlayMaterials, 1);
    StartTask("FastPlaySlideshow", FastPlaySlideshow());
}

void SlideshowPlayerScene::StopShow(SceneObject* playButton) {
    StopTask("FastPlaySlideshow");
    if (AudioSource* audio = mAudioSource.Get()) audio->Stop();
    ShowSound(false);
    mIsPlayFlg = false;
    SetLook(playButton, mPlayMaterials, 0);
    ClearFade();
}

void SlideshowPlayerScene::ClearFade() {
    // A fade-out whose fade-in was still due: the view comes back to the photo on it.
    if (!mIsFadeFlg) return;
    if (ScreenFade* fade = mCameraFade.Get()) fade->FadeIn(mFadeTime);
    mIsFadeFlg = false;
}

void SlideshowPlayerScene::ShowSound(bool on) {
    mIsSoundFlg = on;
    SetLook(mSoundButton.Get(), mSoundMaterials, on ? 1 : 0);
}

void SlideshowPlayerScene::SoundButton_Click(SceneObject* senderObj) {
    AudioSource* audio = mAudioSource.Get();
    if (mIsSoundFlg) {
        if (audio) audio->Stop();
    } else if (audio) {
        audio->Play();
    }
    // The look says whether music sounds: without a clip (none, or not loaded yet) it stays off.
    mIsSoundFlg = !mIsSoundFlg && audio && audio->IsPlaying();
    SetLook(senderObj, mSoundMaterials, mIsSoundFlg ? 1 : 0);
}

Task SlideshowPlayerScene::FastPlaySlideshow() {
    co_await Seconds{kFirstStepDelaySeconds};
    StartTask("PlaySlideshow", PlaySlideshow());
}

Task SlideshowPlayerScene::PlaySlideshow() {
    const int i = mIndex;
    const int n = static_cast<int>(mSlideshowOrderSort.size());
    if (n == 0) co_return;  // nothing to show: no fade either
    // The photo is decoded while the view fades out, so it is ready under the white.
    JobResult<DecodedPhoto> decode;
    bool decoding = false;
    auto startDecode = [&] {
        std::optional<std::filesystem::path> file =
            PackageFile(PackageDir(), mSlideshowOrderSort[WrapIndex(i)].FileName(), "photo");
        if (file) decode = StartPhotoDecode(*file, PhotoMaxSide());
        decoding = true;
        return file.has_value();
    };
    bool readable = true;
    if (mIsPlayFlg) {
        if (ScreenFade* fade = mCameraFade.Get()) fade->FadeOut(mFadeTime, fade->FadeColour);
        mIsFadeFlg = true;
        readable = startDecode();
    }
    co_await Seconds{mFadeTime};
    if (mIsPlayFlg) {
        if (!decoding) readable = startDecode();
        if (readable) co_await decode;
        if (!readable || !decode.Succeeded() || !decode.Value().image) {
            Log::Info("PlaySlideshow: the photo cannot be read: " +
                      (readable ? (decode.Succeeded() ? decode.Value().error : decode.Error()) : std::string("refused")));
            // The show stops on the photo on view, which comes back from under the white.
            StopShow(mPlayControlButton.Get());
            co_return;
        }
        ApplyChange(WrapIndex(i), std::move(*decode.Value().image));
    }
    if (mIsFadeFlg) {
        if (ScreenFade* fade = mCameraFade.Get()) fade->FadeIn(mFadeTime);
        mIsFadeFlg = false;
    }
    if (!mIsPlayFlg) co_return;
    co_await Seconds{mSlideTime};
    StartTask("PlaySlideshow", PlaySlideshow());
}

Task SlideshowPlayerScene::SetBgm() {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no music instead of
    // throwing.
    if (!mSlideshowSoundPath || !std::filesystem::is_regular_file(*mSlideshowSoundPath, ec)) co_return;
    std::unique_ptr<AudioClipRequest> request = AudioClipRequest::Load("file://" + *mSlideshowSoundPath);
    while (!request->IsDone()) {
        const int percent = static_cast<int>(std::ceil(request->Progress() * 100.0f));
        Log::Info("SetBgm " + std::to_string(percent) + "%");
        // Gives the frame back between polls; without it the loop would hold the main thread until
        // the load ended.
        co_await NextFrame{};
    }
    if (!request->Error().empty()) {
        Log::Info("SetBgm: " + request->Error());
        co_return;
    }
    if (AudioSource* audio = mAudioSource.Get()) audio->SetClip(request->Clip());
}

}  // namespace vr360
