#pragma once
// Building blocks of the 3D player scenes (movie, slideshow, virtual tour): what every player
// has around the viewer.
//
//   "Main Camera"    at the centre of the sphere, tagged "MainCamera": the camera with the eye
//                    raycaster, the radial timer, a screen fade, CameraRotateGesture (the
//                    finger-drag mode; it switches itself off in the gyro mode),
//                    DesktopViewControls (space on the play button, wheel and pinch zoom) and
//                    TrackedCamera (on in the gyro and head-mounted modes), LinkedView (a
//                    linked view opened, the C key's link; its note "LinkNote" below it). Below
//                    it "VRCameraUI/GUIReticle" carries the reticle.
//   "Sphere"         the inside-out sphere the photo or movie is drawn on ("Unlit/Texture").
//   "BottomControl"  the control bar below the viewer that follows the camera's heading
//                    (BottomControl), with its plate "BottomControlBG"; the bar's buttons are
//                    children of the plate, so they move and tilt with it. BarFitsView on the
//                    plate scales it down in a narrow hand-held view.
//   "AlertObject"    the holder of the alerts; the loading alert template shows "Loading…".
//   "Controller"     a VrModeControllerCustom placed in the scene (screen awake, full
//                    brightness, a viewer profile scanned when none is stored).
//
// Buttons are 3D VRButtons: a round plate whose material carries the icon, a box collider for
// gaze and taps, and a gaze target, wired to the camera's radial timer and fade before they
// become active. The icons are drawn into textures here (no icon font in 3D).
//
// Sizes are world units (metres); the camera sits at the origin looking along +z at heading 0.
// Threads: main thread only, while a scene is being built.

#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/ContentLayout.h"
#include "engine/render/Material.h"
#include "engine/scene/Scene.h"

namespace vr360 {

class BottomControl;
class Camera;
class EyeRaycaster;
class MeshRenderer;
class RadialTimer;
class Reticle;
class ScreenFade;
class VRButton;
class VrModeControllerCustom;

namespace playerkit {

inline constexpr float kSphereRadius = 10.0f;
// Where the bar's plate stands outside the head-mounted mode: the height, distance and tilt that
// BottomControl gives it in that mode, so the bar looks the same in every mode, but straight
// below the view's middle (that mode's 0.02 to the right put a hand-held bar off centre, by a
// tenth of the width on a phone held upright).
inline const glm::vec3 kBarPosition{0.0f, -0.35f, 0.25f};
inline constexpr float kBarTiltDegrees = 70.0f;
inline constexpr float kBarButtonSize = 0.075f;
inline constexpr float kBarButtonSpacing = 0.1f;
// The most buttons a player's bar holds (the slideshow's). Every bar is fitted to a narrow view
// as if it were this wide, so that the buttons have one size in every player on one screen.
inline constexpr int kWidestBarSlots = 5;

inline const glm::vec4 kPlateColor{0.07f, 0.09f, 0.14f, 0.78f};
inline const glm::vec4 kButtonColor{0.16f, 0.55f, 0.95f, 1.0f};
// Back in every player, like the lists' navigation buttons; actions wear kButtonColor.
inline const glm::vec4 kButtonDimColor{0.22f, 0.27f, 0.38f, 1.0f};
inline const glm::vec4 kTextColor{0.95f, 0.96f, 0.98f, 1.0f};

enum class Icon { Back, Play, Pause, Close, Before, After, SoundOn, SoundOff, SkipBack, SkipAhead };

struct PlayerCamera {
    SceneObject* object = nullptr;
    Camera* camera = nullptr;
    EyeRaycaster* raycaster = nullptr;
    RadialTimer* timer = nullptr;
    ScreenFade* fade = nullptr;
    SceneObject* reticleObject = nullptr;  // "VRCameraUI/GUIReticle"
    Reticle* reticle = nullptr;
};
PlayerCamera MakePlayerCamera(Scene& scene);

struct PlayerSphere {
    SceneObject* object = nullptr;
    MeshRenderer* renderer = nullptr;  // its own material, "_MainTex" for the photo or movie
    ContentLayout layout;              // what the record says, as the sphere shows it
};
// Mid grey until a photo or the first movie frame is in place; laid out for the selected
// content (players/SphereLayout.h).
PlayerSphere MakePlayerSphere(Scene& scene);

struct BottomBar {
    SceneObject* object = nullptr;      // "BottomControl"
    BottomControl* control = nullptr;
    SceneObject* background = nullptr;  // "BottomControlBG"
};
// A bar for `buttonCount` buttons side by side (at most kWidestBarSlots).
BottomBar MakeBottomBar(Scene& scene, const PlayerCamera& camera, int buttonCount);

// A plate with rounded corners of `width` x `height` on `object` (the xy plane), in `color`.
MeshRenderer* AddPlate(SceneObject* object, float width, float height, glm::vec4 color);

// A material that shows `icon` on a round plate of `plateColor` (alpha blended).
MaterialPtr MakeIconMaterial(Icon icon, glm::vec4 plateColor = kButtonColor);

// A 3D button named `name` under `parent`, at `localPosition` (the parent's xy plane, facing
// -z), `size` units across, showing `look`. The VRButton is wired to the camera's timer and
// fade; bind its callbackOnSelectComplete in the scene script.
VRButton* MakeButton(Scene& scene, SceneObject* parent, const PlayerCamera& camera, std::string name,
                     glm::vec3 localPosition, float size, MaterialPtr look);
// A button on the bar, in slot `slot` of `slotCount` (left to right).
VRButton* MakeBarButton(Scene& scene, const BottomBar& bar, const PlayerCamera& camera, std::string name,
                        int slot, int slotCount, MaterialPtr look);

// A flat text at `localPosition` under `parent`, centred, facing -z; `height` is the height of
// a line in world units.
SceneObject* MakeText3D(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition,
                        const std::string& text, float height, glm::vec4 color = kTextColor);

// "AlertObject" at the origin.
SceneObject* MakeAlertHolder(Scene& scene);
// An alert template: a plate of `width` × `height` two units ahead at heading 0 (facing the
// camera), with its message; buttons go under the returned template.
SceneObject* MakeAlertTemplate(Scene& scene, std::string name, const std::string& message, float width,
                               float height);
// The loading alert template (no buttons).
SceneObject* MakeLoadingAlertTemplate(Scene& scene);

// "Controller": the scene's VrModeControllerCustom component.
VrModeControllerCustom* MakeController(Scene& scene);

}  // namespace playerkit
}  // namespace vr360
