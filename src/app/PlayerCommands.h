#pragma once
// The script command `movie URL`: opens "MoviePlayer" on URL, as the content list's stream and
// play buttons do (URL goes into AppObject::movieURL(), then the scene loads). Done once the
// player scene is the current one.
// `photo [SECONDS]`: waits until the slideshow's or the tour's photo on view is the last one asked
// for (the first photo, a step, a hotspot's move); fails after SECONDS (default 20).
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

void RegisterPlayerCommands(ScriptDriver& driver);

}  // namespace vr360
