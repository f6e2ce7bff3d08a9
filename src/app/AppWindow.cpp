/*
 * Builds the render system over a window, which may be offscreen, or over none, and installs the
 * UI layer either way. A window that fails to open ends Open before audio or graphics exist.
 */
#include "app/AppWindow.h"

#include "engine/AssetPaths.h"
#include "engine/media/AudioDevice.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/ui/UiLayer.h"

namespace vr360 {

std::unique_ptr<AppWindow> AppWindow::Open(Engine& engine, bool offscreen, int width, int height, std::string& error) {
    WindowOptions options;
    options.offscreen = offscreen;
    options.width = width;
    options.height = height;
    std::unique_ptr<Window> window = Window::Open(options, error);
    if (!window) return nullptr;
    // Looked up once there is a window: without a display the one line saying so stays alone.
    if (auto icon = AssetPaths::Find("icons/vr360.png")) window->SetIcon(*icon);
    std::unique_ptr<AppWindow> app(new AppWindow());
    app->mWindow = std::move(window);
    // Asks the opened window whether it is offscreen, so the audio choice follows the window
    // itself.
    app->mAudio = AudioDevice::Open(app->mWindow->IsOffscreen());
    app->mGraphics = std::make_unique<Graphics>(engine, app->mWindow.get());
    InstallUiLayer(*app->mGraphics);
    return app;
}

std::unique_ptr<AppWindow> AppWindow::Headless(Engine& engine) {
    std::unique_ptr<AppWindow> app(new AppWindow());
    app->mGraphics = std::make_unique<Graphics>(engine, nullptr);
    InstallUiLayer(*app->mGraphics);
    return app;
}

// Graphics was given a raw pointer to the window, so it must go first; audio outlives both.
AppWindow::~AppWindow() {
    mGraphics.reset();
    mWindow.reset();
    mAudio.reset();
}

bool AppWindow::CloseRequested() const { return mGraphics && mGraphics->QuitRequested(); }

}  // namespace vr360
