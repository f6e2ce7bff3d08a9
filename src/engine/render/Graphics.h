#pragma once
// Graphics: the render system of an engine. It plugs into the engine's frame hooks:
//   input phase   the window's events become Input (with a window);
//   late phase    pointer events for the 2D UI (buttons, toggles) from touches and the mouse;
//   render phase  visibility notices for renderers, then (with a window) every camera in depth
//                 order, the 2D canvases on top, pending screenshots, and the swap.
// Without a window (`window` none: headless runs) the UI events and visibility notices still
// run, so scenes behave the same; nothing is drawn. Components never need Graphics to exist.
//
// Threads: main thread only. Graphics does not own the window or the engine; it must go before
// either of them. At most one Graphics is current (Graphics::Current()), the latest alive.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/PixelImage.h"
#include "engine/render/Screen.h"
#include "engine/scene/Object.h"

namespace vr360 {

class Camera;
class Engine;
class Window;

class Graphics {
public:
    Graphics(Engine& engine, Window* window);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // None when no Graphics is alive.
    static Graphics* Current();

    Engine& GetEngine() { return mEngine; }
    Window* GetWindow() const { return mWindow; }
    bool CanDraw() const { return mWindow != nullptr; }

    // Draws the scene as it is now into the back buffer (no swap). False headless.
    bool Render();
    // Draws one camera into `viewportPixels` with its own or the given matrices (stereo eyes).
    void RenderCamera(const Camera& camera, const glm::mat4& view, const glm::mat4& projection,
                      const Rect& viewportPixels);
    // The back buffer's pixels, top row first; none headless.
    std::optional<PixelImage> ReadPixels() const;
    // Renders now and writes the picture as PNG; false (with a log line) headless or on a
    // write error.
    bool SaveScreenshot(const std::filesystem::path& file);
    // Writes the frame that this frame's render phase draws; `done` hears whether it worked.
    void RequestScreenshot(std::filesystem::path file, std::function<void(bool)> done = {});

    // A layer drawing after the cameras and the canvases (the stereo overlay's gear button).
    using Overlay = std::function<void()>;
    int AddOverlay(Overlay overlay);
    void RemoveOverlay(int id);

    bool QuitRequested() const { return mQuitRequested; }

private:
    void UpdateVisibility();
    void OnRenderPhase();

    struct PendingShot {
        std::filesystem::path file;
        std::function<void(bool)> done;
    };
    Engine& mEngine;
    Window* mWindow;
    Graphics* mPrevious = nullptr;
    std::vector<int> mHooks;
    std::vector<PendingShot> mPendingShots;
    std::vector<std::pair<int, Overlay>> mOverlays;
    int mNextOverlayId = 1;
    std::vector<ObjectId> mVisibleRenderers;
    bool mQuitRequested = false;
};

}  // namespace vr360
