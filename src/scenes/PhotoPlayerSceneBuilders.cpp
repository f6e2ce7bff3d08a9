/*
 * Assembles the slideshow and virtual tour scenes out of the player kit's parts and hands the
 * finished objects to the scene's own script. Both builders make the camera first, because the bar
 * and its buttons take their timer, fade and view from it. The script component comes last, when
 * the objects its fields point to exist. The builders keep no state of their own, so what the
 * scripts need later has to be assigned here.
 */
#include "scenes/PhotoPlayerSceneBuilders.h"

#include "engine/gaze/GazeTarget.h"
#include "engine/media/AudioSource.h"
#include "engine/render/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "players/SlideshowPlayerScene.h"
#include "players/VirtualTourPlayerScene.h"
#include "scenes/PlayerSceneKit.h"
#include "scenes/SceneBuilders.h"
#include "vr/VRButton.h"

namespace vr360 {

using namespace playerkit;

namespace {

// The bar's buttons, left to right.
enum SlideshowSlot { kBackSlot, kBeforeSlot, kPlaySlot, kAfterSlot, kSoundSlot, kSlideshowSlots };

}  // namespace

void BuildSlideshowPlayerScene(Scene& scene) {
    AddAppObject(scene);
    PlayerCamera camera = MakePlayerCamera(scene);
    PlayerSphere sphere = MakePlayerSphere(scene);
    // MakeBottomBar fits a bar of up to kWidestBarSlots as if it had that many slots. A sixth
    // button would make this bar wider than that, and its buttons would no longer match the other
    // players' size in a narrow view, so the build stops instead.
    static_assert(kSlideshowSlots <= kWidestBarSlots);
    BottomBar bar = MakeBottomBar(scene, camera, kSlideshowSlots);
    MakeAlertHolder(scene);
    MakeController(scene);

    // The order matters: entry 0 is the look the button is created with below, and the script
    // receives the same list. Play comes before Pause, and SoundOff before SoundOn.
    std::vector<MaterialPtr> playLooks{MakeIconMaterial(Icon::Play), MakeIconMaterial(Icon::Pause)};
    std::vector<MaterialPtr> soundLooks{MakeIconMaterial(Icon::SoundOff), MakeIconMaterial(Icon::SoundOn)};
    VRButton* back = MakeBarButton(scene, bar, camera, "BackButton", kBackSlot, kSlideshowSlots,
                                 MakeIconMaterial(Icon::Back, kButtonDimColor));
    VRButton* before =
        MakeBarButton(scene, bar, camera, "BeforeButton", kBeforeSlot, kSlideshowSlots, MakeIconMaterial(Icon::Before));
    VRButton* play = MakeBarButton(scene, bar, camera, "PlayControlButton", kPlaySlot, kSlideshowSlots, playLooks[0]);
    VRButton* after =
        MakeBarButton(scene, bar, camera, "AfterButton", kAfterSlot, kSlideshowSlots, MakeIconMaterial(Icon::After));
    VRButton* sound = MakeBarButton(scene, bar, camera, "SoundButton", kSoundSlot, kSlideshowSlots, soundLooks[0]);

    SceneObject* music = scene.CreateObject("BGM");
    auto* audio = music->AddComponent<AudioSource>();
    audio->SetLoop(true);

    auto* script = scene.CreateObject("SlideshowPlayerScene")->AddComponent<SlideshowPlayerScene>();
    script->mSphere = sphere.object;
    script->mCamera = camera.object;
    script->mReticle = camera.reticleObject;
    script->mBackButton = back->GetSceneObject();
    script->mPlayControlButton = play->GetSceneObject();
    // The script gets the looks along with the button, so it can swap them as the state changes.
    script->mPlayMaterials = playLooks;
    script->mSoundButton = sound->GetSceneObject();
    script->mSoundMaterials = soundLooks;
    script->mBeforeButton = before->GetSceneObject();
    script->mAfterButton = after->GetSceneObject();
    script->mCameraFade = camera.fade;
    script->mSlideTime = photoplayers::kSlideSeconds;
    script->mFadeTime = photoplayers::kFadeSeconds;
    script->mAudioSource = audio;
}

void BuildVirtualTourPlayerScene(Scene& scene) {
    AddAppObject(scene);
    PlayerCamera camera = MakePlayerCamera(scene);
    PlayerSphere sphere = MakePlayerSphere(scene);
    // With one slot the plate is 1 * 0.1 + 0.03 = 0.13 wide, and slot 0 of 1 lands at x = 0, the
    // middle of the plate.
    BottomBar bar = MakeBottomBar(scene, camera, 1);
    MakeAlertHolder(scene);
    MakeController(scene);
    VRButton* back = MakeBarButton(scene, bar, camera, "BackButton", 0, 1, MakeIconMaterial(Icon::Back, kButtonDimColor));

    // The pivot the hotspots are placed by: at the viewer, turned as the placement expects.
    SceneObject* container = scene.CreateObject("HotspotContainer");
    container->GetTransform().SetEulerAngles({0.0f, 270.0f, 0.0f});

    SceneObject* prefab = scene.CreateTemplate("HotspotPrefabs");
    // The placement turns a hotspot so that its forward axis points away from the viewer: the
    // icon is a quad facing -z, read the right way round from the centre.
    auto* renderer = prefab->AddComponent<MeshRenderer>(
        Mesh::CreateQuad(photoplayers::kHotspotSize, photoplayers::kHotspotSize),
        Material::Create(VirtualTourPlayerScene::kHotspotShader));
    renderer->sortingOrder = 1;
    auto* collider = prefab->AddComponent<BoxCollider>();
    // As wide and high as the quad, so gaze and taps hit what is drawn. Change both through
    // kHotspotSize.
    collider->size = glm::vec3(photoplayers::kHotspotSize, photoplayers::kHotspotSize, 0.05f);
    auto* target = prefab->AddComponent<GazeTarget>();
    auto* button = prefab->AddComponent<VRButton>();
    button->m_InteractiveItem = target;
    // m_CameraFade and m_RadialTimer are wired by the tour before the first instance is made.

    auto* script = scene.CreateObject("VirtualTourPlayerScene")->AddComponent<VirtualTourPlayerScene>();
    script->mSphere = sphere.object;
    script->mCamera = camera.object;
    script->mReticle = camera.reticleObject;
    script->mHotspotPrefabs = prefab;
    script->mBackButton = back->GetSceneObject();
    script->mHotspotContainer = container;
    // The slideshow script gets no timer, since MakeButton has already wired its buttons. The tour
    // needs the timer and the fade to wire the hotspot template.
    script->mRadialTimer = camera.timer;
    script->mCameraFade = camera.fade;
}

}  // namespace vr360
