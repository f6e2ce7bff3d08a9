#pragma once
// The script command `movie URL`: opens "MoviePlayer" on URL, as the content list's stream and
// play buttons do (URL goes into AppObject::movieURL, then the scene loads). Done once the
// player scene is the current one.
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

void RegisterPlayerCommands(ScriptDriver& driver);

}  // namespace vr360
