// The browser's shell: a page cannot close itself (CanQuit is false, so the end alert's OK
// returns to the Menu); each scene has one history entry (SceneHistory, kept by web/vr360-web.js),
// and a step back through the browser's back button or the phone's back gesture reaches the app
// as the back key (a press and release of Escape before the next frame, as a key press between
// two frames comes); the viewer mode asks for fullscreen and a landscape lock
// (granted only within a user's gesture: the glue asks again at the next tap when refused).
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

class WebShell : public AppShell {
public:
    explicit WebShell(Input& input) : mInput(input) {
        gListening = this;
        vr360_web_listen_for_back();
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
    void ViewerModeChanged(bool on) override { vr360_web_viewer_mode(on ? 1 : 0); }

private:
    Input& mInput;
    SceneHistory mHistory;
};

}  // namespace

// Made by the engine that owns it, on first use (an engine is current).
std::unique_ptr<AppShell> MakeAppShell() { return std::make_unique<WebShell>(Engine::Current().GetInput()); }

}  // namespace vr360

// Called by the page for each step back (vr360Web.onBack), between two frames.
extern "C" EMSCRIPTEN_KEEPALIVE void vr360_web_back() {
    if (vr360::gListening) vr360::gListening->Back();
}
