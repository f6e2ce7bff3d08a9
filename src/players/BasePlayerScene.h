#pragma once
// BasePlayerScene: the common base of the slideshow and virtual-tour players. Its creation
// step reads the package's slideshow manifest (in the directory AppObject::movieURL() names),
// orders the photos and puts the first one on the photo sphere; its start step brings up the
// head-mounted display in the head-mounted mode.
//
// Photos are decoded on the job runner so that no frame blocks, but every step still waits for
// its photo: the first photo goes on the sphere in the frame its decoding ends, and a subclass
// that shows something with it (the tour's hotspots) holds it back (HoldFirstPhoto) and puts
// both in place in one frame. PhotoBusy() is true while a photo step is under way; the players
// run their steps one after the other.
//
// A manifest that breaks the format, or a first photo that cannot be read, ends the set-up
// there with a log line: the list read so far stays, nothing is shown, the scene stays usable.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/PixelImage.h"
#include "engine/render/Texture.h"
#include "engine/scene/Behaviour.h"
#include "package/ImageDto.h"
#include "players/PhotoDecode.h"

namespace vr360 {

class VrModeControllerCustom;

class BasePlayerScene : public Behaviour {
public:
    using OptString = std::optional<std::string>;


    // Scene-editor values.
    ObjectRef mSphere;
    std::string mJsonName = "Slideshow.json";
    ObjectRef mCamera;
    ObjectRef mReticle;

    const std::vector<ImageDto>& SlideshowOrderSort() const { return mSlideshowOrderSort; }
    void SlideshowOrderSort(std::vector<ImageDto> value) { mSlideshowOrderSort = std::move(value); }
    int Index() const { return mIndex; }
    void Index(int value) { mIndex = value; }
    const TexturePtr& GetTexture() const { return mTexture; }
    void SetTexture(TexturePtr value) { mTexture = std::move(value); }
    const OptString& SlideshowSoundPath() const { return mSlideshowSoundPath; }
    void SlideshowSoundPath(OptString value) { mSlideshowSoundPath = std::move(value); }
    const OptString& BgmName() const { return mBgmName; }

    // True while a photo is being read and decoded (the first photo included).
    bool PhotoBusy() const { return mPhotoBusy; }
    // The first photo's step has ended (shown, held back, or failed).
    bool FirstPhotoSettled() const { return mFirstPhotoSettled; }
    // The photo on view is the last one asked for: the first photo's step has ended and no step
    // to another photo is waiting or under way (scripts wait on this after a step or a move).
    bool PhotoSettled() const { return mFirstPhotoSettled && !mPhotoBusy && !PhotoStepPending(); }

    void Awake() final;
    void Start() override;
    void VisitRefs(RefVisitor& visit) override {
        visit(mSphere);
        visit(mCamera);
        visit(mReticle);
    }

protected:
    // A subclass's step to another photo has been asked for and has not ended yet.
    virtual bool PhotoStepPending() const { return false; }
    // Reads and decodes `fileName` of the package on the job runner into `out` (none on a
    // failure, with a log line). The caller applies it with ShowPhoto in the frame it chooses.
    Task DecodePackagePhoto(OptString fileName, std::optional<PixelImage>& out);
    // Puts `image` into the scene's one photo texture and the texture on the sphere.
    void ShowPhoto(PixelImage image);
    // Marks a photo step as started or ended (see PhotoBusy).
    void SetPhotoBusy(bool busy) { mPhotoBusy = busy; }
    // A photo decoded with the texture limit of the GPU.
    static int PhotoMaxSide();
    // The package directory (AppObject::movieURL()).
    static std::string PackageDir();

    OptString mSlideshowSoundPath;
    std::vector<ImageDto> mSlideshowSet;
    std::vector<std::int32_t> mSlideshowOrderNumber;
    std::vector<ImageDto> mSlideshowOrderSort;
    int mIndex = 0;
    OptString mBgmName;
    TexturePtr mTexture;
    VrModeControllerCustom* mBasaVrModeController = nullptr;

    // Set by a subclass's constructor: the first photo, once decoded, waits in
    // mHeldFirstPhoto for the subclass to show it with what belongs to it.
    bool mHoldFirstPhoto = false;
    std::optional<PixelImage> mHeldFirstPhoto;

private:
    void SlideshowSort();
    Task ShowFirstPhoto(OptString fileName, bool setNextIndex);

    bool mPhotoBusy = false;
    bool mFirstPhotoSettled = false;
};

}  // namespace vr360
