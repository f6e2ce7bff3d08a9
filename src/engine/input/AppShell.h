#pragma once
// AppShell: what the platform around the app does with its back key and with quitting, one
// implementation a platform:
//   desktop  the back key is Escape (the window reports it, Window.cpp); the app can quit, and
//            closing the window quits too (DesktopShell.cpp);
//   browser  the back key is the browser's back button and the phone's back gesture: each
//            scene load adds a history entry, and going back through one reaches the app as
//            Escape; a page cannot close itself, so the end alert's OK returns to the Menu;
//            the viewer mode asks for fullscreen and a landscape lock (input/web/WebShell.cpp).
// Either way scenes see one back key (Input, core/BackKey.h) and ask CanQuit before quitting.
//
// Threads: main thread only.
// Ownership: the engine owns its shell (Shell()); SceneLoaded is called by the engine,
// ViewerModeChanged by the current engine's XrDisplay.
// Failures: none; a platform that cannot add a history entry gives no back key beyond the one
// it has.

#include <memory>
#include <string>

namespace vr360 {

class Engine;

class AppShell {
public:
    virtual ~AppShell() = default;
    // Whether the app can end itself (Engine::RequestQuit then ends the main loop). When it
    // cannot, a scene that would quit goes to the app's first scene instead.
    virtual bool CanQuit() const = 0;
    // The engine loaded scene `name` (after the frame that built it).
    virtual void SceneLoaded(const std::string& /*name*/) {}
    // The viewer (stereo) mode started or ended (XrDisplay). A platform whose screen the app
    // shares (a browser tab) asks for the whole screen in landscape for the viewer.
    virtual void ViewerModeChanged(bool /*on*/) {}
};

// The platform's shell (desktop: DesktopShell.cpp).
std::unique_ptr<AppShell> MakeAppShell();

// The current engine's shell (main thread).
AppShell& Shell();
AppShell& Shell(Engine& engine);

}  // namespace vr360
