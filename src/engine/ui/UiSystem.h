#pragma once
// The 2D UI's frame work, run each frame by the UI layer installed on a Graphics (UiLayer.h):
// pointer events (press, release, click) from the frame's touches and mouse, and drawing the
// canvases over the 3D view. Also where a UI object lands on the screen, and hit tests that
// other layers ask (3D taps ignore a pointer over the UI).
//
// Threads: main thread only.

#include <optional>

#include <glm/vec2.hpp>

#include "engine/render/Screen.h"

namespace vr360 {

class Input;
class Scene;
class UiBatch;
class SceneObject;
class Selectable;

namespace UiSystem {
// Where an object's units land on the screen: screen = offset + scale * unit, and the object's
// rectangle in its own units. None when the object is not under a canvas.
struct Frame {
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    Rect rect;
};
std::optional<Frame> FrameOf(const SceneObject& object);

// The selectable that a press at this screen pixel reaches (the topmost raycast target's
// nearest selectable), none when the pointer is over nothing that can be pressed.
Selectable* SelectableAt(Scene& scene, glm::vec2 screenPixel);
// True when a raycast-target graphic of a canvas lies under the pixel (3D taps ignore it then).
bool IsPointerOverUi(Scene& scene, glm::vec2 screenPixel);

void ProcessPointer(Scene& scene, const Input& input);
// Puts every active canvas of the scene into `batch`, in drawing order (later canvases on
// top): what can be seen of them, their texts laid out and their glyphs in the atlas.
void BuildCanvases(Scene& scene, UiBatch& batch);
// Draws a built batch over the whole screen, blended.
void DrawBatch(UiBatch& batch);
// Both at once.
void DrawCanvases(Scene& scene);
}  // namespace UiSystem

}  // namespace vr360
