#pragma once
// WaitWhileIdle: an interactive window's pause between frames. After a frame that drew nothing
// (its picture was the one already shown) it asks the engine when the next frame is needed
// (Engine::IdleSeconds) and sleeps until then, or until an event arrives: input, a resize, or a
// wake from work another thread posted (the caller sets the engine's wake hook to Window::Wake).
// With nothing due it sleeps until such an event, using no CPU. A frame that is due at once (a
// task running, a key held) still waits for the next tick, kFrameMilliseconds, as nothing else
// paces an undrawn frame. A frame that drew something is followed at once: what changed may go
// on changing (a fade, a turning camera), and its swap paced it.
//
// Threads: main thread only. Runs, scripted or fixed-step runs and offscreen drawing do not use
// it: they draw every frame.

namespace vr360 {

class Engine;
class Graphics;

inline constexpr int kFrameMilliseconds = 16;

// Returns whether it slept.
bool WaitWhileIdle(Engine& engine, Graphics& graphics);

}  // namespace vr360
