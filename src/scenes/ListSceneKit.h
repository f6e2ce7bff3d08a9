#pragma once
// Building blocks of the two 3D list scenes: the camera with the gaze kit, 3D texts, round icon
// buttons (a VRButton with its collider and gaze target; the icon is the button's own texture),
// flat panels, the card templates and the alert templates.
//
// Units are world units; the cards stand about 6 units in front of the camera. Texts are sized
// by their line height in world units.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Material.h"
#include "engine/text/TextLayout.h"
#include "engine/scene/Scene.h"
#include "scenes/ListIcons.h"

namespace vr360 {
class TextMesh;
class VRButton;
}

namespace vr360::listui {

inline const glm::vec4 kBackground{0.06f, 0.08f, 0.12f, 1.0f};
inline const glm::vec4 kCardColor{0.13f, 0.16f, 0.23f, 1.0f};
inline const glm::vec4 kAlertColor{0.16f, 0.20f, 0.29f, 1.0f};
inline const glm::vec4 kAccent{0.16f, 0.55f, 0.95f, 1.0f};
inline const glm::vec4 kRaised{0.26f, 0.32f, 0.45f, 1.0f};
inline const glm::vec4 kDanger{0.86f, 0.30f, 0.30f, 1.0f};
inline const glm::vec4 kText{0.95f, 0.96f, 0.98f, 1.0f};
inline const glm::vec4 kDimText{0.70f, 0.74f, 0.82f, 1.0f};

// A material that draws `texture` with alpha, tinted white (the gaze tint changes its alpha).
MaterialPtr IconMaterial(TexturePtr texture, std::string name);

// "Main Camera" with the camera, the gaze kit (raycaster, radial timer, reticle, screen fade),
// head tracking for the gyroscope and stereo modes and finger-drag turning otherwise.
SceneObject* MakeListCamera(Scene& scene);

// A 3D text whose lines are `lineHeight` world units high.
TextMesh* MakeText3D(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, float lineHeight,
                     std::string text, TextAnchor anchor, glm::vec4 colour = kText);
// Adds wrapping at `width` world units to `lines` lines (cut with "…" after them).
void WrapText3D(TextMesh& text, float widthUnits, int lines);

// A flat rectangle of `size` in `colour`.
SceneObject* MakePanel(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, glm::vec2 size,
                       glm::vec4 colour);

// A round icon button of `diameter` with an optional label below it. The gaze target is set on
// the button (m_InteractiveItem), so it can be gazed at even where its owner wires only the fade
// and the timer.
VRButton* MakeIconButton(Scene& scene, SceneObject* parent, std::string name, glm::vec3 localPosition, float diameter,
                         const MaterialPtr& material, const std::string& label = {});

// Templates.
SceneObject* MakeChannelCardTemplate(Scene& scene);
SceneObject* MakeContentCardTemplate(Scene& scene, const MaterialPtr& downloadLook, const MaterialPtr& playLook);
// An alert with a picture, a message (its lines broken by "\n" where it needs them) and one button
// (`buttonName`, labelled `buttonLabel`).
SceneObject* MakeOneButtonAlertTemplate(Scene& scene, std::string name, Icon picture, const std::string& message,
                                        const std::string& buttonName, Icon buttonIcon, const std::string& buttonLabel);
SceneObject* MakeLoadingAlertTemplate(Scene& scene);
SceneObject* MakeDeleteAlertTemplate(Scene& scene);
// The download popup: the content's name, a progress bar and percentage, and a cancel button.
SceneObject* MakeDownloadPopupTemplate(Scene& scene);

}  // namespace vr360::listui
