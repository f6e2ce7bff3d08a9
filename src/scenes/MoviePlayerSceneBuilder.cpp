/*
 * Assembles the movie player scene in dependency order: camera, sphere and bar from the shared
 * kit, then the video player that draws through the sphere's renderer, and last the scene script,
 * which receives the objects built before it. The two alerts are handed over as templates, along
 * with the holder object made for alerts.
 */
#include <filesystem>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Renderer.h"
#include "players/MoviePlayerScene.h"
#include "scenes/PlayerSceneBuilders.h"
#include "scenes/PlayerSceneKit.h"
#include "scenes/SceneBuilders.h"
#include "vr/VRButton.h"

namespace vr360 {

using namespace playerkit;

namespace {

SceneObject* MakePlayErrorAlertTemplate(Scene& scene, const PlayerCamera& camera) {
    SceneObject* alert = MakeAlertTemplate(scene, "PlayErrorAlert", "This movie cannot be played.", 1.3f, 0.5f);
    MakeButton(scene, alert, camera, "CloseButton", glm::vec3(0.0f, -0.11f, -0.01f), 0.16f,
               MakeIconMaterial(Icon::Close, kButtonColor));
    return alert;
}

}  // namespace

void BuildMoviePlayerScene(Scene& scene) {
    AddAppObject(scene);
    const PlayerCamera camera = MakePlayerCamera(scene);
    const PlayerSphere sphere = MakePlayerSphere(scene);
    // The count 2 given here is repeated in both button calls, whose slots are 0 and 1; adding a
    // button means changing all three counts together.
    const BottomBar bar = MakeBottomBar(scene, camera, 2);
    VRButton* back = MakeBarButton(scene, bar, camera, "BackButton", 0, 2, MakeIconMaterial(Icon::Back, kButtonDimColor));
    // The scene's own look until the first press: the movie plays, so the button offers pause.
    VRButton* play = MakeBarButton(scene, bar, camera, "PlayControlButton", 1, 2, MakeIconMaterial(Icon::Pause));
    SceneObject* alerts = MakeAlertHolder(scene);
    MakeController(scene);

    auto* player = scene.CreateObject("VideoPlayer")->AddComponent<VideoPlayer>();
    player->playOnAwake = true;
    player->targetRenderer = sphere.renderer;
    // Downloaded movies are opened only from inside the downloads directory.
    player->fileRoot = std::filesystem::path(Constants::DOWNLOAD_PATH()) / Constants::CONTENTS_DIR;
    // The URL is tested for being set before it is read. When it is unset or empty the scene is
    // still built in full, with a player that has no source.
    if (AppObject::movieURL && !AppObject::movieURL->empty()) player->SetSource(*AppObject::movieURL);

    auto* script = scene.CreateObject("MoviePlayerScene")->AddComponent<MoviePlayerScene>();
    script->mBackButton = back->GetSceneObject();
    script->mPlayControlButton = play->GetSceneObject();
    // Index 0 is play and index 1 is pause; the button itself starts with a pause material of its
    // own.
    script->materials = {MakeIconMaterial(Icon::Play), MakeIconMaterial(Icon::Pause)};
    script->mVideoPlayer = player;
    script->mLoardingAlertItemPrefab = MakeLoadingAlertTemplate(scene);
    script->mPlayErrorAlertItemPrefab = MakePlayErrorAlertTemplate(scene, camera);
    script->mCamera = camera.object;
    script->mReticle = camera.reticleObject;
    script->mAlertObj = alerts;
}

}  // namespace vr360
