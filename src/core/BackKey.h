#pragma once
// The back key test that every scene's per-frame step makes (menus, lists, players): true in
// the one frame a back press goes down, when the platform has a back key. A press acts once, and
// a press that began before the current scene loaded does not count in it (see Input), so one
// press never leaves a scene and then acts again in the scene it opened.
//
// Threads: main thread only; needs a running Engine.

namespace vr360 {

bool BackKeyPressed();

}  // namespace vr360
