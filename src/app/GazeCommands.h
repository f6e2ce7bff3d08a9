#pragma once
// The script commands `gaze PATH` and `look PATH`. `gaze PATH` turns the tracked view (head
// tracking held, and the camera itself for the finger-drag mode) towards PATH's object every
// frame until the radial timer completes a selection while the gaze ray rests on that object;
// fails after 10 s of app time.
// Afterwards the head stays turned that way (the tracking's source goes on from there).
// `look PATH` only turns the head there, at once, as a person looks at something; it selects
// nothing (fails when PATH does not appear within 10 s).
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

void RegisterGazeCommands(ScriptDriver& driver);

}  // namespace vr360
