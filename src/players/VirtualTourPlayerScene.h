#pragma once
// VirtualTourPlayerScene: the script of "VirtualTourPlayer". A tour is a set of 360-degree
// photos linked by hotspots: icons placed at given directions around the viewer, each leading
// to another photo. The scene reads the hotspot manifest of the photo on view (HotspotManifest.h),
// places one hotspot per entry by turning the hotspot container, and moves to a hotspot's target
// photo when it is selected.
//
// A move decodes the target photo and the new icons on the job runner, then swaps the photo,
// places the new hotspots and removes the old ones in one frame, so the user never sees a photo
// without its hotspots. The first photo waits the same way for its hotspots. Selections made
// while a move is under way are ignored.
//
// Failures (each with a log line, nothing shown): no hotspot manifest, the photo shows without
// hotspots; a manifest that breaks the format or an icon that cannot be read, no hotspot of it
// (or none from the icon on) is placed and the old ones stay; a target photo that cannot be
// read, nothing changes; a target the slideshow manifest does not list (or whose order number is
// past the end of the list), the photo changes and the old hotspots stay.
//
// Limits against a hostile package: a photo shows at most kMaxShownHotspots (the first ones;
// the rest are dropped with a log line), each icon file is decoded once however many hotspots
// use it, and the manifest's text goes to the log cut to its first kMaxLoggedManifestBytes,
// with its size.
//
// Threads: main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/render/Mesh.h"
#include "package/HotspotDto.h"
#include "players/BasePlayerScene.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

class VirtualTourPlayerScene : public BasePlayerScene {
    VR360_CLONEABLE(VirtualTourPlayerScene)
public:
    static constexpr const char* kHotspotTag = "Hotspot";
    static constexpr const char* kHotspotShader = "Unlit/Hotspot";
    static constexpr std::size_t kMaxLoggedManifestBytes = 64 * 1024;

    VirtualTourPlayerScene() { mHoldFirstPhoto = true; }

    // Scene-editor values.
    ObjectRef mHotspotPrefabs;  // a template
    ObjectRef mBackButton;
    ObjectRef mHotspotContainer;
    ComponentRef<RadialTimer> mRadialTimer;
    ComponentRef<ScreenFade> mCameraFade;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override {
        BasePlayerScene::VisitRefs(visit);
        visit(mHotspotPrefabs);
        visit(mBackButton);
        visit(mHotspotContainer);
        visit(mRadialTimer);
        visit(mCameraFade);
        visit(mClones);
    }

    void BackBtn_Click(SceneObject* senderObj);
    void HotspotBtn_Click(SceneObject* senderObj);

    const std::vector<HotspotDto>& HotspotArray() const { return mHotspotArray; }
    const std::string& HotspotJsonName() const { return mHotspotJsonName; }
    // A move to another photo (or the first photo with its hotspots) is under way.
    bool IsMoving() const { return PhotoBusy() || mPreparing; }

protected:
    bool PhotoStepPending() const override { return mPreparing || RunningTaskCount("HotspotMove") > 0; }

private:
    // The hotspots of one photo, read and decoded, waiting to be placed.
    struct PreparedHotspots {
        enum class Status { NoManifest, Broken, Ready };
        Status status = Status::NoManifest;
        std::optional<std::string> jsonName;
        std::vector<HotspotDto> hotspots;
        std::vector<std::shared_ptr<const PixelImage>> icons;  // one a hotspot, shared by hotspots of one icon file; fewer than hotspots: the next icon could not be read
    };
    Task ShowFirstPhotoWithHotspots();
    Task MoveTo(std::string target);
    // Reads the hotspot manifest of the photo at `index` and decodes its icons.
    Task ParthHotspot(int index, PreparedHotspots& out);
    // Places what ParthHotspot prepared; true when nothing failed (no manifest counts as
    // nothing failed, the old hotspots then go).
    bool PlaceHotspots(PreparedHotspots prepared);
    void PutHotspot(std::vector<std::shared_ptr<const PixelImage>> icons);
    void Leave();
    MeshPtr MirroredMesh(const MeshPtr& mesh);

    std::string mHotspotJsonName;
    std::vector<HotspotDto> mHotspotArray;
    std::vector<ObjectRef> mClones;
    VrModeControllerCustom mVrModeController;
    bool mPreparing = false;
    MeshPtr mMirroredSource;
    MeshPtr mMirrored;
};

}  // namespace vr360
