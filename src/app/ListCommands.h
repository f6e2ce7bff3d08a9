#pragma once
// The script command `pictures [SECONDS]`: waits until the list shows cards and every card on
// screen shows its thumbnail (the benchmark's end of a page's loading); fails after SECONDS
// (default 10) of both the app's time and the wall clock.
//
// Threads: main thread only.

namespace vr360 {

class ScriptDriver;

void RegisterListCommands(ScriptDriver& driver);

}  // namespace vr360
