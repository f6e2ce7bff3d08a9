#pragma once
// The menus' and pages' plain pieces: their colours, placements in a parent rectangle, plain
// rectangles, images and texts, and text broken into lines of a width in the default font (the
// help and licence pages lay their text out with these; MenuUiKit builds the scenes' controls on
// top of them).
//
// Sizes are canvas units. Threads: main thread only (they make scene objects and measure with the
// engine's fonts).

#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/Ui.h"
#include "engine/scene/Scene.h"

namespace vr360::menuui {

inline const glm::vec4 kBackgroundColor{0.07f, 0.09f, 0.14f, 1.0f};
inline const glm::vec4 kPanelColor{0.13f, 0.16f, 0.24f, 1.0f};
inline const glm::vec4 kRaisedColor{0.22f, 0.27f, 0.38f, 1.0f};  // a button on a panel
inline const glm::vec4 kAccentColor{0.16f, 0.55f, 0.95f, 1.0f};
inline const glm::vec4 kTextColor{0.95f, 0.96f, 0.98f, 1.0f};
inline const glm::vec4 kDimTextColor{0.70f, 0.74f, 0.82f, 1.0f};
inline const glm::vec4 kOffOverlayColor{0.05f, 0.06f, 0.09f, 0.3f};

struct Placement {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
};
// A point of the parent (fractions) with a fixed size.
Placement At(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f));
// A part of the parent (fractions), inset by `inset` units on each side.
Placement Span(glm::vec2 anchorMin, glm::vec2 anchorMax, float inset = 0.0f);
inline Placement Fill() { return Span(glm::vec2(0.0f), glm::vec2(1.0f)); }

SceneObject* MakeRect(Scene& scene, SceneObject* parent, std::string name, const Placement& placement);
Image* MakeImage(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, glm::vec4 color);
Text* MakeText(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, std::string text,
               int fontSize, TextAnchor alignment = TextAnchor::MiddleCenter, glm::vec4 color = kTextColor);
// Breaks `text` into lines no wider than `widthUnits` at `fontSize` in the default font (words
// wider than a line stay whole); counts the lines.
std::string WrapToWidth(const std::string& text, int fontSize, float widthUnits, int* lineCount,
                        FontStyle style = FontStyle::Normal);
float LineHeightUnits(int fontSize, FontStyle style = FontStyle::Normal);

}  // namespace vr360::menuui
