#pragma once
// UiLayer: plugs the 2D UI into a render system. Once installed, the Graphics runs the UI's
// pointer events (press, release, click from the frame's touches and mouse) in its engine's
// late phase, headless too, and draws every canvas after the cameras and before the overlays
// (DrawOrder::kCanvases). Whoever makes a Graphics that should show and click the 2D UI (the
// app's window, the render tests) installs it once, right after making it.
//
// Threads: main thread only. Nothing is returned to own: what is installed belongs to the
// Graphics and goes with it.

namespace vr360 {

class Graphics;

void InstallUiLayer(Graphics& graphics);

}  // namespace vr360
