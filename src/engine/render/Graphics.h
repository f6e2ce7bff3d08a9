#pragma once
// Graphics: the render system of an engine. It plugs into the engine's frame hooks:
//   input phase   the window's events become Input (with a window);
//   render phase  visibility notices for renderers, then (with a window) every camera in depth
//                 order, the draw layers on top (lowest order first), pending screenshots, and
//                 the swap.
// Layers above the 3D view plug in without Graphics knowing them: a draw layer draws after the
// cameras (the 2D canvases at DrawOrder::kCanvases, overlays such as the stereo gear button at
// DrawOrder::kOverlays), and a frame hook added here lives exactly as long as this Graphics (the
// 2D UI's pointer events in the late phase; the UI module's InstallUiLayer adds both).
// Without a window (`window` none: headless runs) frame hooks and visibility notices still
// run, so scenes behave the same; nothing is drawn. Components never need Graphics to exist.
//
// Unchanged frames (SetSkipUnchangedFrames, for an interactive window): before drawing, the
// render phase makes a digest of what the frame would show (FrameSignature: the screen size,
// each camera and what it sees, every draw layer's own account of what it draws). When it
// equals the digest of the frame on the screen, and no input arrived, no screenshot waits and
// nobody asked for a redraw, the frame is neither drawn nor swapped. A layer that gives no
// account of itself, or one that says it is changing (video, head tracking), draws every frame.
// Scripted and offscreen runs leave this off and draw every frame.
//
// Threads: main thread only. Graphics does not own the window or the engine; it must go before
// either of them. At most one Graphics of an engine is current (Graphics::Current(): the current
// engine's latest alive); its window is the engine's screen (Screen.h).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/ObjectId.h"
#include "engine/render/Eye.h"
#include "engine/render/PixelImage.h"
#include "engine/render/Screen.h"
#include "engine/render/ShaderWarmUp.h"

namespace vr360 {

class Camera;
class Engine;
class FrameSignature;
class Window;
enum class FramePhase;

// Where a draw layer sits among the others; equal orders draw in the order they were added.
namespace DrawOrder {
inline constexpr int kCanvases = 100;  // the 2D UI
inline constexpr int kOverlays = 200;  // above everything: the stereo overlay's gear button
}  // namespace DrawOrder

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
    // Draws one camera into `viewportPixels` with its own or the given matrices (stereo eyes), as
    // seen by `eye`: each material shows that eye's region of its texture.
    void RenderCamera(const Camera& camera, const glm::mat4& view, const glm::mat4& projection,
                      const Rect& viewportPixels, Eye eye = Eye::Mono);
    // The views a camera is really drawn with when they are not its own (the two eyes of the
    // stereo display), as view-projection matrices; an empty list means its own view. What a
    // camera sees, for the visibility notices, is what any of these views sees. A camera with
    // views of its own is not drawn in the window's camera pass: the hook's owner draws it.
    // Empty `views` removes the hook.
    using CameraViews = std::function<std::vector<glm::mat4>(const Camera&)>;
    void SetCameraViews(CameraViews views) { mCameraViews = std::move(views); }
    // The back buffer's pixels, top row first; none headless.
    std::optional<PixelImage> ReadPixels() const;
    // Renders now and writes the picture as PNG; false (with a log line) headless or on a
    // write error.
    bool SaveScreenshot(const std::filesystem::path& file);
    // Writes the frame that this frame's render phase draws; `done` hears whether it worked.
    void RequestScreenshot(std::filesystem::path file, std::function<void(bool)> done = {});

    // A layer drawing after the cameras, over the whole drawable (the viewport is the full
    // drawable when it is called). The id removes it; removing during drawing is safe.
    using DrawLayer = std::function<void()>;
    // `prepare`, when given, runs before the layer draws in the same frame: it gets ready what
    // it will draw and adds it to the frame's digest (none: the layer changes every frame).
    using PrepareLayer = std::function<void(FrameSignature&)>;
    int AddDrawLayer(int order, DrawLayer layer, PrepareLayer prepare = {});
    void RemoveDrawLayer(int id);
    // A layer drawing after the cameras and the canvases (the stereo overlay's gear button).
    using Overlay = DrawLayer;
    int AddOverlay(Overlay overlay, PrepareLayer prepare = {}) {
        return AddDrawLayer(DrawOrder::kOverlays, std::move(overlay), std::move(prepare));
    }
    void RemoveOverlay(int id) { RemoveDrawLayer(id); }

    // An engine frame hook removed when this Graphics goes (or earlier by RemoveFrameHook), for
    // layers that work per frame beside drawing. Hooks of one phase run in the order added.
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    bool QuitRequested() const { return mQuitRequested; }

    // Shader warm-up (ShaderWarmUp.h): the first frame drawn after a scene load first draws
    // every program and state combination of the scene into one pixel of the back buffer,
    // before the frame clears it, so the frames that show the scene compile none. On by default;
    // off for tests that compare a frame with and without it.
    void SetWarmUpScenes(bool warmUp) { mWarmUpScenes = warmUp; }
    // Warms up the loaded scene now into the framebuffer bound, with the window's context current
    // (inside a draw layer): a renderer with a target of its own (the stereo eyes') calls it
    // before it clears that target. Nothing headless.
    WarmUpCount WarmUp();
    // The scene load that the back buffer was last warmed up for (SceneManager::LoadCount).
    std::size_t WarmedLoad() const { return mWarmedLoad; }

    // Skipping frames that would look like the one on the screen (off by default).
    void SetSkipUnchangedFrames(bool skip) { mSkipUnchanged = skip; }
    bool SkipsUnchangedFrames() const { return mSkipUnchanged; }
    // The next frame is drawn whatever its digest (a video texture that changed under GL).
    void RequestRedraw() { mRedrawRequested = true; }
    // Whether the last render phase drew (and swapped) a frame, and how many it drew so far.
    bool LastFrameDrawn() const { return mLastFrameDrawn; }
    std::uint64_t FramesDrawn() const { return mFramesDrawn; }

private:
    void UpdateVisibility();
    void OnRenderPhase();
    // Runs the layers' preparation and digests the frame.
    FrameSignature Prepare();
    bool DrawPrepared();

    struct PendingShot {
        std::filesystem::path file;
        std::function<void(bool)> done;
    };
    Engine& mEngine;
    Window* mWindow;
    Graphics* mPrevious = nullptr;
    std::vector<int> mHooks;
    std::vector<PendingShot> mPendingShots;
    struct Layer {
        int id;
        int order;
        DrawLayer draw;
        PrepareLayer prepare;
    };
    std::vector<Layer> mLayers;  // sorted by order, then by when added
    int mNextLayerId = 1;
    std::vector<ObjectId> mVisibleRenderers;
    CameraViews mCameraViews;
    bool mQuitRequested = false;
    bool mWarmUpScenes = true;
    std::size_t mWarmedLoad = 0;
    bool mSkipUnchanged = false;
    bool mRedrawRequested = false;
    bool mLastFrameDrawn = false;
    bool mHaveShownSignature = false;
    std::uint64_t mShownSignature = 0;  // the digest of the frame on the screen
    std::uint64_t mFramesDrawn = 0;
};

}  // namespace vr360
