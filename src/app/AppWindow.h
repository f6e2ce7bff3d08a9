#pragma once
// AppWindow: the app's window and render system. `--offscreen` draws through SDL's offscreen
// driver (no display needed); otherwise a display is required and Open fails without one.
// `--window WxH` sets the size. Headless() gives the render system without a window, for runs
// that want no picture: scenes still get UI events and visibility notices.
// The audio device opens with the window (SDL's dummy driver when offscreen) and closes after it.

#include <memory>
#include <string>

namespace vr360 {

class AudioDevice;
class Engine;
class Graphics;
class Window;

class AppWindow {
public:
    // None, with a one-line reason in `error`, when no window can be opened.
    static std::unique_ptr<AppWindow> Open(Engine& engine, bool offscreen, int width, int height, std::string& error);
    static std::unique_ptr<AppWindow> Headless(Engine& engine);
    ~AppWindow();

    Graphics& GetGraphics() { return *mGraphics; }
    bool HasWindow() const { return mWindow != nullptr; }
    bool CloseRequested() const;

private:
    AppWindow() = default;
    std::unique_ptr<AudioDevice> mAudio;  // may be none: the app then plays no sound
    std::unique_ptr<Window> mWindow;
    std::unique_ptr<Graphics> mGraphics;  // goes before the window
};

}  // namespace vr360
