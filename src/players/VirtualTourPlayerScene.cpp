/*
 * Runs the tour as tasks that prepare first and show afterwards: ParthHotspot reads a photo's
 * manifest and decodes its icons into a PreparedHotspots, then PlaceHotspots and PutHotspot turn
 * that into scene objects without suspending. ShowFirstPhotoWithHotspots does this once from
 * Start, MoveTo does it for each accepted selection. mPreparing is true from the first line of
 * either task until its end and makes HotspotBtn_Click ignore selections. The placed hotspots are
 * known by their tag alone, so MoveTo must collect the old ones before it places new ones.
 */
#include "players/VirtualTourPlayerScene.h"

#include <filesystem>
#include <map>
#include <memory>

#include "core/AnalyticsManager.h"
#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/SafeName.h"
#include "engine/text/Utf8.h"
#include "package/HotspotManifest.h"
#include "package/PackageFiles.h"
#include "vr/VRButton.h"

namespace vr360 {

void VirtualTourPlayerScene::Start() {
    mBasaVrModeController = &mVrModeController;
    BasePlayerScene::Start();
    AnalyticsManager::CustomEventOfViewName(Constants::SCENE_NAME_VIRTUALTOUR_PLAYER);
    if (SceneObject* back = mBackButton.Get()) {
        if (auto* button = back->GetComponent<VRButton>()) {
            // The callback holds a ComponentRef and looks the scene script up at each call, so a
            // button that outlives the script does nothing instead of using a dangling pointer.
            ComponentRef<VirtualTourPlayerScene> self(this);
            button->callbackOnSelectComplete = [self](SceneObject* sender) {
                if (VirtualTourPlayerScene* scene = self.Get()) scene->BackBtn_Click(sender);
            };
        }
    }
    StartTask("ParthHotspot", ShowFirstPhotoWithHotspots());
}

void VirtualTourPlayerScene::Update() {
    mVrModeController.PressedButton();
    if (BackKeyPressed()) Leave();
}

// Clears the selected movie and content before going back, so neither selection is carried over
// into the content scene.
void VirtualTourPlayerScene::Leave() {
    AppObject::movieURL().reset();
    AppObject::selectedContentDto().reset();
    Engine::Current().Scenes().LoadScene(Constants::SCENE_NAME_CONTENT);
}

void VirtualTourPlayerScene::BackBtn_Click(SceneObject*) { Leave(); }

// Waits for the base class to settle the first photo, then prepares the hotspots of mIndex. The
// photo stays in mHeldFirstPhoto during that wait; if none is held, the hotspots are still placed.
Task VirtualTourPlayerScene::ShowFirstPhotoWithHotspots() {
    mPreparing = true;
    auto settled = [this] { return FirstPhotoSettled(); };
    co_await Until{settled};
    PreparedHotspots prepared;
    co_await ParthHotspot(mIndex, prepared);
    // The first photo and its hotspots appear in the same frame.
    if (mHeldFirstPhoto) {
        ShowPhoto(std::move(*mHeldFirstPhoto));
        mHeldFirstPhoto.reset();
    }
    PlaceHotspots(std::move(prepared));
    mPreparing = false;
}

// m_SceneToLoad holds the file name of the target photo, put there by PutHotspot, not the name of
// a scene. The IsMoving check keeps a second HotspotMove from starting while one prepares.
void VirtualTourPlayerScene::HotspotBtn_Click(SceneObject* senderObj) {
    if (IsMoving() || !senderObj) return;
    auto* button = senderObj->GetComponent<VRButton>();
    if (!button || !button->m_SceneToLoad) {
        Log::Info("VirtualTourPlayerScene: the hotspot leads nowhere");
        return;
    }
    StartTask("HotspotMove", MoveTo(*button->m_SceneToLoad));
}

// Takes the target by value: the string comes from a button on a hotspot that this task may
// destroy, and the task is still running after the click handler has returned. Everything that can
// wait is done before the swap, so the old view stays whole until then.
Task VirtualTourPlayerScene::MoveTo(std::string target) {
    mPreparing = true;
    std::optional<PixelImage> photo;
    co_await DecodePackagePhoto(target, photo);
    if (!photo) {
        // The target cannot be read: the photo and its hotspots stay.
        mPreparing = false;
        co_return;
    }
    std::optional<int> newIndex;
    // Order numbers count from 1 and give the index directly, whatever the entry's place in this
    // loop. With 4 photos, number 4 gives index 3, while 0 and 5 are refused. The first entry with
    // the file name decides, even when its number is refused.
    for (const ImageDto& entry : mSlideshowOrderSort) {
        if (entry.FileName() != target) continue;
        const int index = entry.OrderNumber() - 1;
        if (index >= 0 && index < static_cast<int>(mSlideshowOrderSort.size())) {
            newIndex = index;
        } else {
            Log::Info("VirtualTourPlayerScene: order number " + std::to_string(entry.OrderNumber()) + " of " +
                      SafeName::Quote(target) + " is past the end of the photo list");
        }
        break;
    }
    PreparedHotspots prepared;
    if (newIndex) co_await ParthHotspot(*newIndex, prepared);
    // One frame: the photo, its hotspots, and the old hotspots gone.
    std::vector<ObjectRef> clones;
    // Collected before PlaceHotspots, because the new hotspots get the same tag and would
    // otherwise be destroyed with the old ones.
    for (SceneObject* hotspot : GetScene()->FindObjectsWithTag(kHotspotTag)) clones.emplace_back(hotspot);
    mClones = clones;
    ShowPhoto(std::move(*photo));
    if (newIndex) {
        mIndex = *newIndex;
        // True also for a photo without a manifest, so its predecessor's hotspots go. On false
        // they stay, next to the new ones placed before the failure.
        if (PlaceHotspots(std::move(prepared))) {
            for (const ObjectRef& clone : mClones) {
                if (SceneObject* object = clone.Get()) object->Destroy();
            }
        }
    }
    mPreparing = false;
}

// Fills `out` and changes nothing in the scene. An index outside the list, no manifest name or no
// such file leaves the status at NoManifest, which is not a failure; an unreadable or incomplete
// manifest gives Broken.
Task VirtualTourPlayerScene::ParthHotspot(int index, PreparedHotspots& out) {
    out = PreparedHotspots{};
    if (index < 0 || index >= static_cast<int>(mSlideshowOrderSort.size())) co_return;
    out.jsonName = mSlideshowOrderSort[index].JsonName();
    if (!out.jsonName) co_return;
    std::optional<std::filesystem::path> file = PackageFile(PackageDir(), out.jsonName, "hotspot manifest");
    // With an error code, a failing file system check counts as "no file" here instead of throwing
    // out of the task.
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec)) co_return;
    std::string error;
    std::optional<std::string> text = ReadTextFile(*file, error);
    if (!text) {
        Log::Info("VirtualTourPlayerScene: " + error);
        out.status = PreparedHotspots::Status::Broken;
        co_return;
    }
    if (text->size() <= kMaxLoggedManifestBytes) {
        Log::Info(*text);
    } else {
        Log::Info(std::string(Utf8::Prefix(*text, kMaxLoggedManifestBytes)) + " ... (" + std::to_string(text->size()) + " bytes)");
    }
    HotspotManifest manifest = ReadHotspotManifest(*text);
    out.hotspots = std::move(manifest.hotspots);
    // Cut before the icons are started, so a dropped hotspot costs no decode. PlaceHotspots
    // compares the icons with this shortened list, so a cut manifest can still count as complete.
    if (out.hotspots.size() > kMaxShownHotspots) {
        Log::Info("VirtualTourPlayerScene: " + SafeName::Quote(*out.jsonName) + " has " +
                  std::to_string(out.hotspots.size()) + " hotspots: the first " + std::to_string(kMaxShownHotspots) +
                  " are placed, the rest dropped");
        out.hotspots.resize(kMaxShownHotspots);
    }
    if (!manifest.Complete()) {
        Log::Info("VirtualTourPlayerScene: " + SafeName::Quote(*out.jsonName) + " stops here: " + manifest.error);
        out.status = PreparedHotspots::Status::Broken;
        co_return;
    }
    // Set before the icons are read: an icon that fails later leaves the status at Ready and shows
    // only as fewer icons than hotspots.
    out.status = PreparedHotspots::Status::Ready;
    // All icons decode at once, each file once; they are taken in order, up to the first that fails.
    std::vector<JobResult<DecodedPhoto>> jobs;
    std::map<std::filesystem::path, std::size_t> jobOfFile;
    std::vector<std::size_t> jobOfHotspot;
    for (const HotspotDto& hotspot : out.hotspots) {
        std::optional<std::filesystem::path> icon = PackageFile(PackageDir(), hotspot.HotspotFilename(), "hotspot icon");
        if (!icon) break;
        // jobs.size() is the index the next job will get, so a new file is mapped to the job
        // pushed below. Icons a, b, a make two jobs, and jobOfHotspot becomes 0, 1, 0.
        auto [it, fresh] = jobOfFile.try_emplace(*icon, jobs.size());
        if (fresh) jobs.push_back(StartPhotoDecode(*icon, PhotoMaxSide()));
        jobOfHotspot.push_back(it->second);
    }
    std::vector<std::shared_ptr<const PixelImage>> decoded(jobs.size());
    for (std::size_t job : jobOfHotspot) {
        // The pixels are moved out of the job at its first use, so a later hotspot with the same
        // file must take the shared image and not ask the job again.
        if (!decoded[job]) {
            JobResult<DecodedPhoto>& result = jobs[job];
            co_await result;
            if (!result.Succeeded() || !result.Value().image) {
                Log::Info("VirtualTourPlayerScene: hotspot icon: " + (result.Succeeded() ? result.Value().error : result.Error()));
                co_return;
            }
            decoded[job] = std::make_shared<const PixelImage>(std::move(*result.Value().image));
        }
        out.icons.push_back(decoded[job]);
    }
}

// Records the manifest's name and entries, then places what can be placed. Without a manifest
// mHotspotArray keeps the previous photo's entries. A Broken one stores the entries read so far
// but places none. With 5 entries and 3 icons, three hotspots are placed and the result is false.
bool VirtualTourPlayerScene::PlaceHotspots(PreparedHotspots prepared) {
    if (prepared.status == PreparedHotspots::Status::NoManifest) {
        if (prepared.jsonName) mHotspotJsonName = *prepared.jsonName;
        return true;
    }
    mHotspotJsonName = prepared.jsonName.value_or(std::string());
    mHotspotArray = std::move(prepared.hotspots);
    if (prepared.status == PreparedHotspots::Status::Broken) return false;
    const bool complete = prepared.icons.size() == mHotspotArray.size();
    PutHotspot(std::move(prepared.icons));
    return complete;
}

// Keeps one mirrored copy for the last source mesh and builds it anew only when the source
// differs. The source itself is left untouched; in the copy a u of 0.25 becomes 0.75. A null mesh
// is returned as it is.
MeshPtr VirtualTourPlayerScene::MirroredMesh(const MeshPtr& mesh) {
    if (!mesh) return mesh;
    if (mMirroredSource != mesh) {
        mMirroredSource = mesh;
        mMirrored = std::make_shared<Mesh>();
        mMirrored->vertices = mesh->vertices;
        mMirrored->indices = mesh->indices;
        for (Vertex& v : mMirrored->vertices) v.uv.x = 1.0f - v.uv.x;
        mMirrored->MarkChanged();
    }
    return mMirrored;
}

// Icon k belongs to mHotspotArray[k], so PlaceHotspots must store the array first, and there may
// never be more icons than entries.
void VirtualTourPlayerScene::PutHotspot(std::vector<std::shared_ptr<const PixelImage>> icons) {
    SceneObject* prefab = mHotspotPrefabs.Get();
    SceneObject* container = mHotspotContainer.Get();
    SceneObject* sphere = mSphere.Get();
    Renderer* sphereRenderer = sphere ? sphere->GetComponent<Renderer>() : nullptr;
    if (!prefab || !container || !sphereRenderer) {
        Log::Info("VirtualTourPlayerScene: the scene has no hotspot template, container or sphere");
        return;
    }
    const float radius = sphereRenderer->GetBounds().Size().x * 0.5f;
    Transform& pivot = container->GetTransform();
    ComponentRef<VirtualTourPlayerScene> self(this);
    // The raw pointers are sound as keys because `icons` owns the images until this method
    // returns.
    std::map<const PixelImage*, TexturePtr> iconTextures;
    for (std::size_t k = 0; k < icons.size(); ++k) {
        const HotspotDto& h = mHotspotArray[k];
        // Hotspots with the same icon file share its texture.
        TexturePtr& icon = iconTextures[icons[k].get()];
        if (!icon) {
            icon = Texture::Create(200, 200);
            icon->SetImage(*icons[k]);
        }
        if (auto* templateButton = prefab->GetComponent<VRButton>()) {
            // Wired before the instance is made: instances subscribe to the timer when they wake.
            if (!(templateButton->m_CameraFade == mCameraFade)) {
                templateButton->m_CameraFade = mCameraFade;
                templateButton->m_RadialTimer = mRadialTimer;
            }
        }
        SceneObject* hotspot = GetScene()->Instantiate(*prefab, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        hotspot->SetName(prefab->GetName());
        hotspot->SetParent(container, true);
        // Only zero or not zero counts, not the size of the value: on a sphere of radius 50, depth
        // 0 stands at 47, 3 units inside the surface, and any other depth at -3.
        const float depth = h.Hotspot_depth() == 0.0f ? radius - 3.0f : -3.0f;
        hotspot->GetTransform().SetLocalPosition({depth, 0.0f, 0.0f});
        // A negative angle is brought to its positive equal: -90 becomes 270.
        const float ath = h.Hotspot_ath() < 0.0f ? h.Hotspot_ath() + 360.0f : h.Hotspot_ath();
        const glm::vec3 turned = pivot.GetEulerAngles();
        // The hotspot hangs on the container while that turns, which carries it to its direction.
        // From a heading of 270, ath 90 and atv 10 give y 360 and z -10.
        pivot.SetEulerAngles({turned.x, turned.y + ath, turned.z - h.Hotspot_atv()});
        hotspot->SetParent(nullptr, true);
        // Back to the base heading while the hotspot is detached, so the reset does not move it
        // and the next hotspot's angles do not add to this one's.
        pivot.SetEulerAngles({0.0f, 270.0f, 0.0f});
        auto* button = hotspot->GetComponent<VRButton>();
        if (button) button->m_SceneToLoad = h.TransitionFilename();
        hotspot->SetParent(container, true);
        hotspot->SetTag(kHotspotTag);
        if (auto* renderer = hotspot->GetComponent<Renderer>()) {
            // A material for each hotspot, since the icon is set on it: on a shared one, the last
            // icon would show on them all.
            MaterialPtr material = Material::Create(kHotspotShader);
            material->SetMainTexture(icon);
            renderer->SetMaterial(material);
        }
        // The turn points the hotspot's forward axis away from the viewer when it stands out
        // along it (depth 0), so its icon reads the right way round; one placed on the near
        // side (d < 0) is seen from behind, so its icon is drawn mirrored.
        if (depth < 0.0f) {
            if (auto* meshRenderer = hotspot->GetComponent<MeshRenderer>()) meshRenderer->SetMesh(MirroredMesh(meshRenderer->GetMesh()));
        }
        if (button) {
            button->callbackOnSelectComplete = [self](SceneObject* sender) {
                if (VirtualTourPlayerScene* scene = self.Get()) scene->HotspotBtn_Click(sender);
            };
        }
    }
    if (icons.size() < mHotspotArray.size()) return;  // placing stopped at an unreadable icon
    // The hotspots follow the heading that the scene gives the sphere.
    const glm::vec3 local = pivot.GetLocalEulerAngles();
    // Comes after the loop, which puts the container back to 270 for each hotspot and would undo
    // it. With a local heading of 270 and a sphere heading of 30 the container ends at 300, with
    // the hotspots attached.
    pivot.SetLocalEulerAngles({local.x, local.y + sphere->GetTransform().GetLocalEulerAngles().y, local.z});
}

}  // namespace vr360
