#pragma once
// Window: the platform window with its GLES 3.0 context (SDL2 + libepoxy), and the pump that
// turns the platform's events into the engine's Input each frame.
//
// `offscreen` uses SDL's offscreen video driver: a real GL context on the software rasteriser
// with no display, for tests, scripted runs and screenshots. Without it a real display is
// required: Open fails (saying why) when there is none, instead of falling back silently.
//
// Input: keys, the mouse, and touches. On the desktop the left mouse button also acts as a touch
// with finger id 0, so finger-drag scenes and UI work with a mouse. Positions are in pixels of
// the drawable area, origin bottom left. A resize updates Screen's size at once.
//
// Full screen: ToggleFullScreen switches between the window and the desktop's full screen (F
// and F11, through Graphics). Offscreen there is no display to fill: the toggle does nothing and
// says so once, so scripted runs and their screenshots keep the size they asked for.
//
// Frames in flight: Swap lets the GPU fall at most kFramesInFlight frames behind, waiting on the
// fence of an older frame when it would fall further. Offscreen nothing else paces the frames
// (no vsync), and the software rasteriser's queued frames would otherwise pile up without bound.
//
// Threads: main thread only (the context is bound to it), but Wake, from any thread. One window
// at a time; the GL resources of the scene are made lazily in its context and outlive it
// harmlessly.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace vr360 {

class Input;

struct WindowOptions {
    bool offscreen = false;
    int width = 1280;
    int height = 720;
    std::string title = "vr360";
};

class Window {
public:
    // None, with the reason in `error`, when there is no display or no GLES 3.0 context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 DrawableSize() const;
    // The drawable size as of the window's opening or its last resize (what Screen reports).
    glm::ivec2 ScreenSize() const { return mScreenSize; }
    void SetSize(int width, int height);
    bool IsOffscreen() const { return mOffscreen; }
    int MaxTextureSize() const { return mMaxTextureSize; }
    // The window system's icon (task bar, title) from a PNG file; a bad file costs only the icon.
    void SetIcon(const std::filesystem::path& pngFile);
    // Puts `text` on the system's clipboard; false where there is none (offscreen).
    bool SetClipboardText(const std::string& text);
    // Full screen on the desktop, or back to the window; offscreen a no-op that logs once.
    void ToggleFullScreen();
    bool IsFullScreen() const { return mFullScreen; }

    // Reads the platform's events into `input`; true when the user asked to close the window.
    bool PumpEvents(Input& input);
    // Whether the last PumpEvents read any event at all (input, a resize, the window shown
    // again): a frame with events is always drawn.
    bool HadEvents() const { return mHadEvents; }
    // Sleeps until an event arrives or `milliseconds` pass (an idle window between frames);
    // with a negative time, until an event arrives.
    void WaitForEvents(int milliseconds);
    // Ends a WaitForEvents in progress or the next one (any thread; nothing while no window is
    // open). The wake is no input: it makes no frame be drawn by itself.
    static void Wake();
    // Shows the back buffer; waits first when kFramesInFlight frames are still being drawn.
    static constexpr std::size_t kFramesInFlight = 2;
    void Swap();
    // Waits until the GPU has done all the work queued so far (glFinish): a measured frame then
    // includes its drawing, which a software rasteriser does on its own threads after the swap.
    void Finish();
    void MakeCurrent();

private:
    Window() = default;
    struct Finger {
        glm::vec2 position{0.0f};
        glm::vec2 previous{0.0f};
        bool began = false;
        bool ended = false;
    };
    void UpdateScreenSize();
    glm::vec2 ToScreen(float x, float y) const;  // window coordinates → pixels, origin bottom left

    void* mWindow = nullptr;   // SDL_Window
    void* mContext = nullptr;  // SDL_GLContext
    bool mOffscreen = false;
    int mMaxTextureSize = 0;
    glm::ivec2 mScreenSize{0, 0};
    std::deque<void*> mFrameFences;  // GLsync of the frames not known to be finished, oldest first
    std::map<long long, Finger> mFingers;
    bool mReportedTouches = false;
    bool mHadEvents = false;
    bool mFullScreen = false;
    bool mToldNoFullScreen = false;
};

}  // namespace vr360
