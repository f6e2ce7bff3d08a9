// The browser's shell: a page cannot close itself (CanQuit is false, so the end alert's OK
// returns to the Menu); each scene has one history entry (SceneHistory, kept by web/vr360-web.js),
// and a step back through the browser's back button or the phone's back gesture reaches the app
// as the back key (a press and release of Escape before the next frame, as a key press between
// two frames comes); the viewer mode asks for fullscreen and a landscape lock (granted only
// within a user's gesture: the glue asks again at the next tap when refused) and gives them back
// once the app has left the viewer, not between two scenes of it.
// A page without the glue has no history entries and stays in its tab.

#include <emscripten.h>

#include "engine/Engine.h"
#include "engine/input/AppShell.h"
#include "engine/input/Input.h"
#include "engine/input/SceneHistory.h"

namespace vr360 {
namespace {

EM_JS(void, vr360_web_listen_for_back, (), {
    if (typeof window === 'undefined' || !window.vr360Web) return;
    window.vr360Web.onBack(function () { _vr360_web_back(); });
});

EM_JS(void, vr360_web_set_scene_depth, (int depth), {
    if (typeof window !== 'undefined' && window.vr360Web) window.vr360Web.setSceneDepth(depth);
});

EM_JS(void, vr360_web_viewer_mode, (int on), {
    if (typeof window === 'undefined' || !window.vr360Web) return;
    if (on) window.vr360Web.enterViewerMode(); else window.vr360Web.leaveViewerMode();
});

class WebShell;
WebShell* gListening = nullptr;  // the shell the page's back steps reach (the page has one app)

// Each scene of the viewer ends the mode as it goes and the next starts it again in its first
// frames: the screen is given back only when the mode has stayed off this many frames (a
// fullscreen given back could not be asked for again without a tap).
constexpr int kViewerOffFrames = 30;

class WebShell : public AppShell {
public:
    explicit WebShell(Engine& engine) : mInput(engine.GetInput()) {
        gListening = this;
        vr360_web_listen_for_back();
        // Never removed: it goes with the engine, and finds no shell once this one is gone.
        engine.AddFrameHook(FramePhase::Late, [] {
            if (gListening) gListening->Tick();
        });
    }
    ~WebShell() override {
        if (gListening == this) gListening = nullptr;
    }
    void Back() {
        mInput.SetKey(Key::Escape, true);
        mInput.SetKey(Key::Escape, false);
    }
    bool CanQuit() const override { return false; }
    void SceneLoaded(const std::string& name) override {
        vr360_web_set_scene_depth(static_cast<int>(mHistory.Loaded(name)));
    }
    void ViewerModeChanged(bool on) override {
        mOffFrames = on ? -1 : 0;
        if (on && !mViewerShown) {
            mViewerShown = true;
            vr360_web_viewer_mode(1);
        }
    }
    void Tick() {
        if (mOffFrames < 0 || ++mOffFrames < kViewerOffFrames) return;
        mOffFrames = -1;
        if (!mViewerShown) return;
        mViewerShown = false;
        vr360_web_viewer_mode(0);
    }

private:
    Input& mInput;
    bool mViewerShown = false;  // the page was asked for the viewer's screen
    int mOffFrames = -1;        // frames since the mode went off, -1 while on or given back
    SceneHistory mHistory;
};

}  // namespace

// Made by the engine that owns it, on first use (an engine is current).
std::unique_ptr<AppShell> MakeAppShell() { return std::make_unique<WebShell>(Engine::Current()); }

}  // namespace vr360

// Called by the page for each step back (vr360Web.onBack), between two frames.
extern "C" EMSCRIPTEN_KEEPALIVE void vr360_web_back() {
    if (vr360::gListening) vr360::gListening->Back();
}
