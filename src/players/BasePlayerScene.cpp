/*
 * Sets up a player scene around its first photo: it reads the manifest, sorts the entries, decodes
 * the first photo in a task and either shows it or holds it for a subclass. Awake does the reading
 * and starts that task; the paths on which it starts none set mFirstPhotoSettled themselves, so
 * that nothing waits for a photo that will not come. Decoding and showing are separate steps,
 * which lets a caller pick the frame in which an image appears. Start deals only with the
 * head-mounted display.
 */
#include "players/BasePlayerScene.h"

#include <filesystem>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/Reticle.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SafeName.h"
#include "package/PackageFiles.h"
#include "package/SlideshowManifest.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

void BasePlayerScene::Awake() {
    // Finger-drag mode: buttons are tapped, so the gaze ray and its dot go.
    if (!GazeSelects(AppObject::CurrentViewingMode())) {
        if (SceneObject* camera = mCamera.Get()) {
            for (auto* raycaster : camera->GetComponents<EyeRaycaster>()) raycaster->SetEnabled(false);
        }
        // The dot is only made fully transparent; the reticle object itself stays active.
        if (SceneObject* reticle = mReticle.Get()) {
            if (auto* dot = reticle->GetComponent<Reticle>()) dot->SetAlpha(0.0f);
        }
    }
    // Made before any photo task starts, because ShowPhoto writes into mTexture without testing
    // it.
    mTexture = Texture::Create(200, 200);
    mSlideshowOrderNumber.clear();
    if (!AppObject::movieURL()) {
        Log::Info("BasePlayerScene: no package to show");
        mFirstPhotoSettled = true;
        return;
    }
    const std::filesystem::path manifestPath = std::filesystem::path(PackageDir()) / mJsonName;
    std::error_code ec;
    // With the error code passed in, a file system error does not throw: it gives false and is
    // handled like a missing manifest.
    if (!std::filesystem::is_regular_file(manifestPath, ec)) {
        // Without a manifest the package path itself must be a photo.
        const bool next = false;
        StartTask("LoadPhoto", ShowFirstPhoto(std::nullopt, next));
        return;
    }
    mSlideshowSet.clear();
    std::string error;
    std::optional<std::string> text = ReadTextFile(manifestPath, error);
    if (!text) {
        Log::Info("BasePlayerScene: " + error);
        mFirstPhotoSettled = true;
        return;
    }
    SlideshowManifest manifest = ReadSlideshowManifest(*text);
    // The lists are taken over before the completeness test, so after a fault the entries read so
    // far stay here, while mSlideshowOrderSort is not filled because the sort below is not
    // reached.
    mSlideshowSet = std::move(manifest.slideshowSet);
    mSlideshowOrderNumber = std::move(manifest.orderNumbers);
    // Without a music element the name and the sound path both keep what they held.
    if (manifest.hasMusicElement) {
        mBgmName = manifest.bgmName;
        // A music name that would leave the package gives no path, so nothing is loaded.
        if (!mBgmName) {
            mSlideshowSoundPath = PackageDir() + "/";
        } else if (PackageFile(PackageDir(), mBgmName, "BasePlayerScene musicName")) {
            mSlideshowSoundPath = PackageDir() + "/" + *mBgmName;
        } else {
            mSlideshowSoundPath.reset();
        }
    }
    if (!manifest.Complete()) {
        Log::Info("BasePlayerScene: " + mJsonName + " stops here: " + manifest.error);
        mFirstPhotoSettled = true;
        return;
    }
    SlideshowSort();
    if (mSlideshowOrderSort.empty()) {
        Log::Info("BasePlayerScene: " + mJsonName + " lists no photo");
        mFirstPhotoSettled = true;
        return;
    }
    const bool next = GetScene() && GetScene()->GetName() == Constants::SCENE_NAME_SLIDESHOW_PLAYER;
    // The file name is copied into the task's own parameter, so the task does not depend on the
    // sorted list staying unchanged while it waits.
    StartTask("LoadPhoto", ShowFirstPhoto(mSlideshowOrderSort[0].FileName(), next));
}

void BasePlayerScene::SlideshowSort() {
    mSlideshowOrderSort = vr360::SlideshowSort(mSlideshowOrderNumber, mSlideshowSet);
    if (mSlideshowOrderSort.size() == kMaxShowLength) {
        Log::Info("BasePlayerScene: " + mJsonName + " makes a show of more than " + std::to_string(kMaxShowLength) +
                  " photos; it ends there");
    }
}

Task BasePlayerScene::ShowFirstPhoto(OptString fileName, bool setNextIndex) {
    // Nothing in this task returns early, so the flag set here is cleared at the end whether or
    // not the photo could be read.
    mPhotoBusy = true;
    std::optional<PixelImage> image;
    if (fileName) {
        co_await DecodePackagePhoto(fileName, image);
    } else {
        auto decode = StartPhotoDecode(PackageDir(), PhotoMaxSide());
        co_await decode;
        // There are two ways to fail: the job itself may not succeed, or it may succeed and carry
        // an error text in place of an image. The log line takes its text from whichever applies.
        if (decode.Succeeded() && decode.Value().image) {
            image = std::move(decode.Value().image);
        } else {
            Log::Info("BasePlayerScene: no photo: " + (decode.Succeeded() ? decode.Value().error : decode.Error()));
        }
    }
    if (image) {
        if (mHoldFirstPhoto) {
            mHeldFirstPhoto = std::move(image);
        } else {
            ShowPhoto(std::move(*image));
        }
        // mIndex becomes 1 when there is a second photo to go to, and 0 for a show of one. A
        // failed first photo leaves it as it was.
        if (setNextIndex) mIndex = mSlideshowOrderSort.size() > 1 ? 1 : 0;
    }
    // The flags change only after the image has been shown or held, so code that sees
    // FirstPhotoSettled() finds the photo already in its place.
    mPhotoBusy = false;
    mFirstPhotoSettled = true;
}

Task BasePlayerScene::DecodePackagePhoto(OptString fileName, std::optional<PixelImage>& out) {
    // Cleared first, so that each early return below leaves no image behind. `out` is a reference
    // that is used again after the wait, so the caller must keep it alive until this task ends.
    out.reset();
    std::optional<std::filesystem::path> file = PackageFile(PackageDir(), fileName, "photo");
    if (!file) co_return;
    auto decode = StartPhotoDecode(*file, PhotoMaxSide());
    co_await decode;
    if (!decode.Succeeded()) {
        Log::Info("photo " + SafeName::Quote(*fileName) + ": " + decode.Error());
        co_return;
    }
    if (!decode.Value().image) {
        Log::Info("photo " + SafeName::Quote(*fileName) + ": " + decode.Value().error);
        co_return;
    }
    out = std::move(decode.Value().image);
}

void BasePlayerScene::ShowPhoto(PixelImage image) {
    mTexture->SetImage(std::move(image));
    if (SceneObject* sphere = mSphere.Get()) {
        // The texture is assigned with each photo, so one exchanged through SetTexture reaches the
        // sphere too.
        if (auto* renderer = sphere->GetComponent<Renderer>()) renderer->GetMaterial()->SetMainTexture(mTexture);
    }
}

void BasePlayerScene::Start() {
    // The controller pointer is null until a subclass sets it; a scene without one skips the
    // display even in the head-mounted mode.
    if (!AppObject::isVRMode() || !mBasaVrModeController) return;
    StartTask("StartXR", mBasaVrModeController->StartXR());
    mBasaVrModeController->EnterVR();
}

int BasePlayerScene::PhotoMaxSide() { return GpuContext::MaxTextureSize(); }

// Empty when no package is chosen; Awake tests for that before it builds a path from this.
std::string BasePlayerScene::PackageDir() { return AppObject::movieURL().value_or(std::string()); }

}  // namespace vr360
