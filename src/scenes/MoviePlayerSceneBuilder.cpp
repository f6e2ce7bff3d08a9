/*
 * Builds the movie playing scene: camera, sphere, a bottom bar with four buttons, a time row above
 * it, a buffering sign and the alert templates. One VideoPlayer ties them together: it draws on
 * the sphere's renderer, and the time row, the sign and the scene script all hold a pointer to it.
 * The movie is taken from AppObject while the scene is built, so it has to be selected before
 * that. Its address goes either straight to the player or to a MovieOpening that prepares it
 * first.
 */
#include <filesystem>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "players/BufferingSign.h"
#include "players/MovieOpening.h"
#include "players/MoviePlayerScene.h"
#include "players/MovieTimeline.h"
#include "players/SphereLayout.h"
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

// The time row above the bar's buttons, as wide as the widest player bar (so the bar's fit to a
// narrow view keeps it whole): the elapsed time, the seek bar, the length.
constexpr float kRowWidth = kWidestBarSlots * kBarButtonSpacing + 0.03f;
constexpr float kRowHeight = 0.06f;
// The time row's width less this length is shared by the two time texts, half on each side, so a
// longer bar squeezes them.
constexpr float kSeekBarLength = 0.28f;
constexpr float kSeekBarThickness = 0.012f;
constexpr float kTimeTextHeight = 0.03f;
const glm::vec4 kTrackColor{0.35f, 0.38f, 0.45f, 1.0f};

// Makes a new material on each call, so colouring one quad leaves the others alone. `order`
// settles which of the nearly coplanar transparent quads is drawn on top: track 1, fill 2, knob 3.
MeshRenderer* AddFlatQuad(SceneObject* object, float width, float height, glm::vec4 color, int order) {
    auto material = Material::Create("Unlit/Transparent");
    material->SetColor(color);
    auto* renderer = object->AddComponent<MeshRenderer>(Mesh::CreateQuad(width, height), material);
    renderer->sortingOrder = order;
    return renderer;
}

// Everything in the row is placed relative to its centre, with small negative z steps that keep
// the layers apart. The caller still has to set the skip buttons, the timer and the camera on the
// returned component.
MovieTimeline* MakeTimelineRow(Scene& scene, const BottomBar& bar, VideoPlayer* player) {
    SceneObject* row = scene.CreateObject("Timeline", bar.background);
    const float buttonPlateHalf = (kBarButtonSize + 0.03f) * 0.5f;
    // Half the button plate, a 0.004 gap and half the row: the row's lower edge ends up 0.004
    // above the plate's upper edge.
    row->GetTransform().SetLocalPosition(glm::vec3(0.0f, buttonPlateHalf + 0.004f + kRowHeight * 0.5f, 0.0f));
    AddPlate(scene.CreateObject("TimelinePlate", row), kRowWidth, kRowHeight, kPlateColor);
    // Midway between the end of the seek bar and the edge of the row. With a row 0.60 wide, for
    // example, that is (0.14 + 0.30) / 2 = 0.22 to either side.
    const float labelX = (kSeekBarLength * 0.5f + kRowWidth * 0.5f) * 0.5f;
    SceneObject* elapsed = MakeText3D(scene, row, "ElapsedTime", glm::vec3(-labelX, 0.0f, -0.003f), "0:00", kTimeTextHeight);
    SceneObject* total = MakeText3D(scene, row, "TotalTime", glm::vec3(labelX, 0.0f, -0.003f), "", kTimeTextHeight);

    SceneObject* track = scene.CreateObject("SeekBar", row);
    track->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -0.002f));
    AddFlatQuad(track, kSeekBarLength, kSeekBarThickness, kTrackColor, 1);
    // Taller than the strip it shows, so a finger or a gaze finds it.
    auto* collider = track->AddComponent<BoxCollider>();
    // 0.06 * 0.8 gives a height of 0.048, four times that of the visible strip, yet still inside
    // the row.
    collider->size = glm::vec3(kSeekBarLength, kRowHeight * 0.8f, 0.01f);
    track->AddComponent<GazeTarget>();

    SceneObject* fill = scene.CreateObject("SeekFill", row);
    fill->GetTransform().SetLocalPosition(glm::vec3(-kSeekBarLength * 0.5f, 0.0f, -0.003f));
    // One unit wide, so the x scale is the fill's length in row units: 0.14 would cover half of
    // the 0.28 bar.
    AddFlatQuad(fill, 1.0f, kSeekBarThickness, kButtonColor, 2);
    // Almost nothing rather than zero, because a zero scale would leave the transform without an
    // inverse.
    fill->GetTransform().SetLocalScale(glm::vec3(1e-4f, 1.0f, 1.0f));
    SceneObject* knob = scene.CreateObject("SeekKnob", row);
    knob->GetTransform().SetLocalPosition(glm::vec3(-kSeekBarLength * 0.5f, 0.0f, -0.004f));
    // About 0.026 across, a little over twice the strip's thickness, so the knob stands out above
    // and below it.
    AddPlate(knob, kSeekBarThickness * 2.2f, kSeekBarThickness * 2.2f, kTextColor)->sortingOrder = 3;

    auto* timeline = row->AddComponent<MovieTimeline>();
    timeline->mVideoPlayer = player;
    timeline->mSeekBar = track;
    timeline->mSeekFill = fill;
    timeline->mSeekKnob = knob;
    timeline->mElapsedText = elapsed;
    timeline->mTotalText = total;
    // Derived from the constant that sizes the track, so the bar's ends at -0.14 and +0.14 stay in
    // step with the drawing when the length changes.
    timeline->mSeekBarHalfLength = kSeekBarLength * 0.5f;
    return timeline;
}

// The sign that the stream waits for data: straight ahead of the camera, a quarter ring turning
// on a faint full one, "Buffering…" under them.
void MakeBufferingSign(Scene& scene, const PlayerCamera& camera, VideoPlayer* player) {
    // The holder hangs on the camera, so the sign follows the view. The behaviour is on the holder
    // and the visible parts are under "Sign": switching "Sign" off hides them all and leaves the
    // behaviour's own object active.
    SceneObject* holder = scene.CreateObject("BufferingSign", camera.object);
    SceneObject* sign = scene.CreateObject("Sign", holder);
    sign->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, 1.5f));
    auto track = Material::Create("Unlit/Transparent");
    track->SetColor(glm::vec4(kPlateColor.r, kPlateColor.g, kPlateColor.b, 0.6f));
    sign->AddComponent<MeshRenderer>(Mesh::CreateRing(0.07f, 0.095f), track)->sortingOrder = 6;
    SceneObject* spinner = scene.CreateObject("Spinner", sign);
    spinner->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, -0.002f));
    auto turning = Material::Create("Unlit/Transparent");
    turning->SetColor(kTextColor);
    // Slightly narrower than the ring behind it (0.072 to 0.093 against 0.07 to 0.095), so a 0.002
    // rim of the track shows on both sides. The higher sorting order keeps it in front.
    spinner->AddComponent<MeshRenderer>(Mesh::CreateRing(0.072f, 0.093f, 64, 0.25f), turning)->sortingOrder = 7;
    MakeText3D(scene, sign, "BufferingText", glm::vec3(0.0f, -0.15f, -0.002f), "Buffering\u2026", 0.045f);
    auto* behaviour = holder->AddComponent<BufferingSign>();
    behaviour->mVideoPlayer = player;
    behaviour->mSign = sign;
    behaviour->mSpinner = spinner;
}

}  // namespace

void BuildMoviePlayerScene(Scene& scene) {
    AddAppObject(scene);
    const PlayerCamera camera = MakePlayerCamera(scene);
    const PlayerSphere sphere = MakePlayerSphere(scene);
    // The slot count 4 is repeated in each MakeBarButton call below, with slots numbered 0 to 3;
    // adding a button means changing all of them together.
    const BottomBar bar = MakeBottomBar(scene, camera, 4);
    VRButton* back = MakeBarButton(scene, bar, camera, "BackButton", 0, 4, MakeIconMaterial(Icon::Back, kButtonDimColor));
    VRButton* backTen = MakeBarButton(scene, bar, camera, "SkipBackButton", 1, 4, MakeIconMaterial(Icon::SkipBack));
    // The scene's own look until the first press: the movie plays, so the button offers pause.
    VRButton* play = MakeBarButton(scene, bar, camera, "PlayControlButton", 2, 4, MakeIconMaterial(Icon::Pause));
    VRButton* aheadTen = MakeBarButton(scene, bar, camera, "SkipAheadButton", 3, 4, MakeIconMaterial(Icon::SkipAhead));
    SceneObject* alerts = MakeAlertHolder(scene);
    MakeController(scene);

    auto* player = scene.CreateObject("VideoPlayer")->AddComponent<VideoPlayer>();
    player->playOnAwake = true;
    player->targetRenderer = sphere.renderer;
    // Downloaded movies are opened only from inside the downloads directory.
    player->fileRoot = std::filesystem::path(Constants::DOWNLOAD_PATH()) / Constants::CONTENTS_DIR;
    // With no address, or an empty one, the player is left without a source, but the rest of the
    // scene is still built.
    if (AppObject::movieURL() && !AppObject::movieURL()->empty()) {
        // A playlist has its rendition chosen and a record that leaves its layout open has the
        // movie's own metadata read first; the player gets its source once that is done.
        const LayoutReading reading = ReadingOfContent(AppObject::selectedContentDto().get());
        if (MovieOpening::Needed(*AppObject::movieURL(), reading)) {
            // In this branch SetSource is not called here: the address goes to MovieOpening,
            // together with the player it is meant for.
            auto* opening = player->GetSceneObject()->AddComponent<MovieOpening>();
            opening->videoPlayer = player;
            opening->sphere = sphere.renderer;
            opening->source = *AppObject::movieURL();
            opening->readMetadata = reading.LeavesAnythingOpen();
            // The layout the sphere was built with, so the opening knows what is already in place
            // when the metadata has been read.
            opening->appliedLayout = sphere.layout;
        } else {
            player->SetSource(*AppObject::movieURL());
        }
    }
    MovieTimeline* timeline = MakeTimelineRow(scene, bar, player);
    timeline->mSkipBackButton = backTen->GetSceneObject();
    timeline->mSkipAheadButton = aheadTen->GetSceneObject();
    timeline->mRadialTimer = camera.timer;
    timeline->mCamera = camera.object;
    MakeBufferingSign(scene, camera, player);

    auto* script = scene.CreateObject("MoviePlayerScene")->AddComponent<MoviePlayerScene>();
    script->mBackButton = back->GetSceneObject();
    script->mPlayControlButton = play->GetSceneObject();
    // The order matters to code that picks by index: 0 is the play icon, 1 the pause icon. The
    // button itself starts with pause.
    script->materials = {MakeIconMaterial(Icon::Play), MakeIconMaterial(Icon::Pause)};
    script->mVideoPlayer = player;
    script->mLoardingAlertItemPrefab = MakeLoadingAlertTemplate(scene);
    script->mPlayErrorAlertItemPrefab = MakePlayErrorAlertTemplate(scene, camera);
    script->mCamera = camera.object;
    script->mReticle = camera.reticleObject;
    script->mAlertObj = alerts;
}

}  // namespace vr360
