#pragma once
// The pointing script commands, on PointerGesture (engine/ui/PointerGesture.h):
//
//   tap PATH          touch down at the object's projected centre, up on the next frame
//   click PATH        the same on a 2D UI button or toggle, at its rectangle's centre
//   drag DX DY FRAMES one finger from the screen's centre, moving DX, DY pixels each frame
//   screenshot FILE   writes the frame drawn in this frame's render phase as PNG
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

// Adds tap, click, drag and screenshot to the driver.
void RegisterPointerCommands(ScriptDriver& driver);

}  // namespace vr360
