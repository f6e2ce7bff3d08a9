#pragma once
// What the menu scenes share: the back key test of every frame, and writing a text whichever
// kind of text component an object carries.
//
// Threads: main thread only; needs a running Engine.

#include <string>

namespace vr360 {

class SceneObject;

namespace menus {

// Whether the back key is held down in this frame.
bool IsBackKeyHeld();
// Sets the text of the object's UI text or text holder; false when it has neither.
bool SetObjectText(SceneObject* object, std::string text);
// Places a freshly made alert under `parent` at local position (0, 0, 0), scale (1, 1, 1).
void PlaceUnder(SceneObject& alert, SceneObject* parent);
// Loads a scene by name, after the current frame.
void LoadScene(const std::string& name);

}  // namespace menus
}  // namespace vr360
