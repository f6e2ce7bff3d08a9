#pragma once
// Building blocks of the 2D menu scenes (on top of MenuText's colours, placements, plain
// rectangles, images and texts): the canvas with its safe-area panel, icon glyphs from the Material Icons font, buttons with an icon and a label, the mode
// toggles with their pictures, and the alerts (templates and the network alert object).
//
// Sizes are canvas units. The canvas matches the screen's shorter side to 1080 units, so a
// layout made in fractions of the panel keeps its proportions in landscape and portrait.

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Ui.h"
#include "engine/scene/Scene.h"
#include "menus/MenuText.h"

namespace vr360::menuui {

// Material Icons code points.
inline constexpr char32_t kIconSmartphone = 0xE32C;
inline constexpr char32_t kIconTouchApp = 0xE913;
inline constexpr char32_t kIconScreenRotation = 0xE1C1;
inline constexpr char32_t kIconLandscape = 0xE0D3;     // stay_current_landscape
inline constexpr char32_t kIconPlay = 0xE037;
inline constexpr char32_t kIconNext = 0xE5C8;
inline constexpr char32_t kIconBack = 0xE5C4;
inline constexpr char32_t kIconClose = 0xE5CD;
inline constexpr char32_t kIconHelp = 0xE887;
inline constexpr char32_t kIconLicense = 0xE873;
inline constexpr char32_t kIconWifiOff = 0xE648;
inline constexpr char32_t kIconExit = 0xE879;
inline constexpr char32_t kIconTimer = 0xE425;
inline constexpr char32_t kIconExpandMore = 0xE5CF;
inline constexpr char32_t kIconRemove = 0xE15B;
inline constexpr char32_t kIconAdd = 0xE145;

// "Canvas" with a full-screen background; returns the canvas object.
SceneObject* MakeCanvas(Scene& scene);
// "SafeArea": a panel kept inside the screen's safe area; the layout goes under it.
SceneObject* MakeSafeAreaPanel(Scene& scene, SceneObject* canvas);
// The page camera, with the viewport fitter that the help and licence pages hold.
SceneObject* MakeMenuCamera(Scene& scene);

Text* MakeIcon(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, char32_t glyph,
               int fontSize, glm::vec4 color = kTextColor);
// A button: a rounded-looking plate with an icon on the left and a label. While the button is
// not interactable its icon and label are dimmed with its plate (DimWhenDisabled).
Button* MakeButton(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, char32_t glyph,
                   std::string label, glm::vec4 color = kPanelColor);

// The picture on a mode card: an icon glyph, or a drawn picture.
struct ModePicture {
    ModePicture(char32_t iconGlyph) : glyph(iconGlyph) {}  // NOLINT: icons read best bare
    ModePicture(SpritePtr picture) : sprite(std::move(picture)) {}  // NOLINT
    char32_t glyph = 0;
    SpritePtr sprite;
};
// A front view of a phone viewer (goggles): the icon font has no picture of one.
SpritePtr ViewerGogglesSprite();

// A mode toggle: a card with a picture, a title and a caption. "Checkmark" is a frame
// drawn while the toggle is on; `offGraphicName` names the dimming overlay drawn while it is
// off (the scene script shows and hides it).
struct ModeToggle {
    Toggle* toggle = nullptr;
    Image* offGraphic = nullptr;
};
ModeToggle MakeModeToggle(Scene& scene, SceneObject* parent, std::string name, const Placement& placement,
                          ToggleGroup* group, const ModePicture& picture, std::string title, std::string caption,
                          std::string offGraphicName);

// Where the controls of the menu and of the two selection scenes go on the current screen.
//
// Landscape: the title and subtitle at the top, the two cards side by side in the middle, the
// row of Next and Start under them, and Help and Licenses as a pair of smaller buttons in the
// bottom right corner. Portrait: one column centred on the screen: title, subtitle, the cards
// side by side, the row of Next and Start, and Help and Licenses centred under it. Back (the
// selection scenes) sits in the top left corner.
//
// SafeAreaBounds re-anchors "HelpButton" and "LicenseButton" on screens less than twice as wide
// as high; `help` and `license` are the placements to build them with, so that they end up at
// the same place, Help left of Licenses, whether the screen moves them or not.
struct ChoiceLayout {
    bool portrait = false;
    Placement title, subtitle;
    Placement offToggle, onToggle;  // the left and the right card
    Placement actions;              // the row of Next and Start (an ActionRow)
    glm::vec2 actionSize{0.0f};     // each button in that row
    Placement help, license;
    Placement back;
    Placement dwell;  // the viewer's gaze-time row ("SelectVR"): bottom left, or under Help
    Placement status;  // the Menu's line of background work, where the gaze-time row stands
};
ChoiceLayout LayoutChoiceScene();

// A row that centres the buttons placed in it (an ActionRow): a hidden button takes no room.
SceneObject* MakeActionRow(Scene& scene, SceneObject* parent, std::string name, const Placement& placement);

// The network alert: a live object, inactive until Start finds no internet; its close button is
// "NetworkAlertCloseButton".
struct NetworkAlert {
    SceneObject* alert = nullptr;
    Button* closeButton = nullptr;
};
NetworkAlert MakeNetworkAlert(Scene& scene, SceneObject* canvas);
// The goggles countdown alert template, with the text object "CountDown".
SceneObject* MakeGogglesCountAlertTemplate(Scene& scene);
// The end alert template, with the buttons "OKButton" and "CancelButton".
SceneObject* MakeEndAlertTemplate(Scene& scene);

// A plate picture of one colour with rounded corners, drawn for a plate of `size` units so
// that its corners stay round (e.g. the enabled and disabled Start pictures).
SpritePtr MakePlateSprite(glm::vec4 color, std::string name, glm::vec2 size);
// White, clear at the top and opaque at the bottom: tinted by its image, a fade into that colour.
SpritePtr FadeSprite();

}  // namespace vr360::menuui
