#pragma once
// The script command `gaze PATH`: turns the tracked view (head tracking held, and the camera
// itself for the finger-drag mode) towards PATH's object every frame until the radial timer
// completes a selection while the gaze ray rests on that object; fails after 10 s of app time.
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

void RegisterGazeCommands(ScriptDriver& driver);

}  // namespace vr360
