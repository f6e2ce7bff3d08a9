/*
 * Draws an engine's frames, driven by two frame hooks. The input hook pumps the window's events;
 * the render hook settles which drawables are visible, digests what would be drawn, and skips both
 * drawing and swapping when the screen already shows that digest. A frame that is drawn goes
 * through the cameras by depth, then the layers, then any waiting screenshots, and is swapped
 * last. Render and SaveScreenshot draw at once, outside the skipping, and do not swap.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cassert>

#include <epoxy/gl.h>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawState.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderWarmUp.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {
namespace {
// An engine's current Graphics (the latest alive of those made on it).
struct CurrentGraphics {
    Graphics* graphics = nullptr;
};

}  // namespace

Graphics::Graphics(Engine& engine, Window* window)
    : mEngine(engine), mWindow(window), mPrevious(engine.Owned<CurrentGraphics>().graphics) {
    engine.Owned<CurrentGraphics>().graphics = this;
    if (mWindow) {
        mHooks.push_back(mEngine.AddFrameHook(FramePhase::Input, [this] {
            Input& input = mEngine.GetInput();
            // The pump is handed the input object before the keys below are read from it.
            if (mWindow->PumpEvents(input)) {
                mQuitRequested = true;
                mEngine.RequestQuit();
            }
            // F or F11, as in desktop video and panorama viewers; once per press, however long held.
            if (input.GetKeyDown(Key::F) || input.GetKeyDown(Key::F11)) mWindow->ToggleFullScreen();
        }));
    }
    // Added with or without a window, because visibility is kept up to date in headless runs too.
    mHooks.push_back(mEngine.AddFrameHook(FramePhase::Render, [this] { OnRenderPhase(); }));
}

Graphics::~Graphics() {
    // The hooks capture this object, so none may stay registered after it is gone.
    for (int id : mHooks) mEngine.RemoveFrameHook(id);
    if (CurrentGraphics* current = mEngine.FindOwned<CurrentGraphics>(); current && current->graphics == this)
        current->graphics = mPrevious;
}

Graphics* Graphics::Current() {
    if (!Engine::HasCurrent()) return nullptr;
    CurrentGraphics* current = Engine::Current().FindOwned<CurrentGraphics>();
    return current ? current->graphics : nullptr;
}

void Graphics::OnRenderPhase() {
    // Comes before the digest, so that whatever a visibility change alters in the scene is already
    // counted in it.
    UpdateVisibility();
    if (!mWindow) {
        for (PendingShot& shot : mPendingShots) {
            Log::Info("screenshot " + shot.file.string() + ": nothing is drawn without a window");
            if (shot.done) shot.done(false);
        }
        mPendingShots.clear();
        return;
    }
    FrameSignature signature = Prepare();
    // All of these must hold to skip. A screenshot needs freshly drawn pixels, a window event may
    // mean the screen's contents must be renewed, and without a shown digest, as on the first
    // frame, there is nothing to compare with.
    if (mSkipUnchanged && !mRedrawRequested && mPendingShots.empty() && !mWindow->HadEvents() &&
        !signature.IsChanging() && mHaveShownSignature && signature.Value() == mShownSignature) {
        // The screen already shows this frame.
        mLastFrameDrawn = false;
        return;
    }
    // Cleared before drawing, so a request made while this frame is drawn stays set for the next
    // one.
    mRedrawRequested = false;
    mShownSignature = signature.Value();
    // A changing frame leaves no digest to compare with. If it is followed by still ones, the
    // first of those is drawn and the second is the earliest that can be skipped.
    mHaveShownSignature = !signature.IsChanging();
    DrawPrepared();
    mLastFrameDrawn = true;
    ++mFramesDrawn;
    // Moved out first, so a callback that asks for another screenshot adds it to the next frame's
    // list, not to the one being walked.
    std::vector<PendingShot> shots = std::move(mPendingShots);
    mPendingShots.clear();
    for (PendingShot& shot : shots) {
        // Read before the swap, since the back buffer's contents are undefined after it.
        std::optional<PixelImage> image = ReadPixels();
        const bool ok = image && WritePngFile(shot.file, *image);
        if (shot.done) shot.done(ok);
    }
    mWindow->Swap();
}

void Graphics::UpdateVisibility() {
    // Each camera's views as drawn: its own, or those the hook gives (the stereo eyes).
    std::vector<glm::mat4> views;
    // The views of all cameras go into one list: a drawable counts as visible when at least one of
    // them sees it.
    for (Camera* c : Camera::AllCameras()) {
        std::vector<glm::mat4> drawn = mCameraViews ? mCameraViews(*c) : std::vector<glm::mat4>{};
        if (drawn.empty()) drawn.push_back(c->GetViewProjectionMatrix());
        views.insert(views.end(), drawn.begin(), drawn.end());
    }
    std::vector<ObjectId> nowVisible;
    // Changes are collected here and applied at the end through references, so a component that an
    // earlier SetVisible call made unavailable is passed over.
    std::vector<ComponentRef<Component>> changed;
    for (Drawable* renderer : mEngine.GetScene().FindComponents<Drawable>()) {
        if (!renderer->AsComponent().IsActiveAndEnabled()) continue;
        const Bounds bounds = renderer->GetBounds();
        const bool seen = std::any_of(views.begin(), views.end(), [&](const glm::mat4& m) { return BoundsInFrustum(m, bounds); });
        if (seen) nowVisible.push_back(renderer->AsComponent().GetId());
        if (seen != renderer->IsVisible()) changed.emplace_back(&renderer->AsComponent());
    }
    // Renderers seen last frame that are now disabled or inactive stop being visible too.
    for (ObjectId id : mVisibleRenderers) {
        if (std::find(nowVisible.begin(), nowVisible.end(), id) != nowVisible.end()) continue;
        auto* renderer = dynamic_cast<Drawable*>(ObjectDB::Lookup(id));
        // Drawables that are still active were compared in the loop above; only the ones it
        // skipped are picked up here.
        if (renderer && renderer->IsVisible() && !renderer->AsComponent().IsActiveAndEnabled()) {
            changed.emplace_back(&renderer->AsComponent());
        }
    }
    // Replaced before the calls below, because the final loop takes each drawable's new state from
    // this list.
    mVisibleRenderers = std::move(nowVisible);
    for (auto& ref : changed) {
        if (auto* renderer = dynamic_cast<Drawable*>(ref.Get())) {
            const bool seen = std::find(mVisibleRenderers.begin(), mVisibleRenderers.end(), ref.GetId()) !=
                              mVisibleRenderers.end();
            renderer->SetVisible(seen);
        }
    }
}

FrameSignature Graphics::Prepare() {
    FrameSignature signature;
    const glm::ivec2 size = mWindow ? mWindow->DrawableSize() : glm::ivec2(0);
    signature.Add(size);
    // A newly loaded scene could reuse the addresses and version numbers of the old one; the load
    // count still tells them apart.
    signature.Add(mEngine.Scenes().LoadCount());
    for (Camera* camera : Camera::AllCameras()) {
        signature.Add(camera);
        signature.Add(camera->GetViewMatrix());
        signature.Add(camera->GetProjectionMatrix());
        signature.Add(camera->GetPixelRect());
        signature.Add(camera->clearFlags);
        signature.Add(camera->backgroundColor);
        // What the camera is drawn with: its own view, or the views the hook gives (the stereo
        // eyes see past the camera's frustum).
        const std::vector<glm::mat4> views = mCameraViews ? mCameraViews(*camera) : std::vector<glm::mat4>{};
        const auto seen = [&](const Bounds& bounds) {
            if (views.empty()) return camera->SeesBounds(bounds);
            return std::any_of(views.begin(), views.end(), [&](const glm::mat4& m) { return BoundsInFrustum(m, bounds); });
        };
        for (Drawable* r : mEngine.GetScene().FindComponents<Drawable>()) {
            if (!r->AsComponent().IsActiveAndEnabled() || !r->GetSharedMaterial() || !r->GetDrawMesh()) continue;
            // Drawables out of view stay out of the digest, so one moving behind the camera does
            // not cause a redraw.
            if (!seen(r->GetBounds())) continue;
            const Material& material = *r->GetSharedMaterial();
            const Mesh* mesh = r->GetDrawMesh();
            signature.Add(r);
            signature.Add(r->sortingOrder);
            signature.Add(r->AsComponent().GetTransform().LocalToWorldMatrix());
            // The address says which material it is, the version which state it is in: neither
            // alone would show both a swap and an edit in place. Textures and meshes are added the
            // same way.
            signature.Add(&material);
            signature.Add(material.Version());
            signature.Add(material.GetColor());
            const TexturePtr texture = material.GetMainTexture();
            signature.Add(texture.get());
            signature.Add(texture ? texture->ContentVersion() : 0);
            signature.Add(mesh);
            signature.Add(mesh->Version());
        }
    }
    for (const Layer& layer : mLayers) {
        // Added even for a layer that reports nothing else, so that adding, removing or reordering
        // layers changes the digest.
        signature.Add(layer.id);
        if (layer.prepare) {
            layer.prepare(signature);
        } else {
            signature.MarkChanging();
        }
    }
    return signature;
}

bool Graphics::Render() {
    if (!mWindow) return false;
    // The digest is dropped, but the call is still needed: it runs the layers' prepare step, which
    // comes before their drawing.
    Prepare();
    return DrawPrepared();
}

bool Graphics::DrawPrepared() {
    if (!mWindow) return false;
    mWindow->MakeCurrent();
    // A scene just built: its shader variants compile now, in the frame that builds it, before
    // this frame's clear hides what the warm-up drew.
    if (mWarmUpScenes && mWarmedLoad != mEngine.Scenes().LoadCount()) {
        // Noted first, so the warm-up runs once per load count and not in every frame.
        mWarmedLoad = mEngine.Scenes().LoadCount();
        WarmUp();
    }
    const glm::ivec2 size = mWindow->DrawableSize();
    glViewport(0, 0, size.x, size.y);
    // glClear obeys both the scissor box and the depth mask. If an earlier draw left either one
    // set, part of the colour or depth would survive the clear.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // A camera seen through views of its own (the stereo eyes) is drawn by the part that gives
    // them, which covers the whole screen: drawing its own view first would only be painted over.
    std::vector<Camera*> cameras = Camera::AllCameras();
    if (mCameraViews) std::erase_if(cameras, [this](Camera* camera) { return !mCameraViews(*camera).empty(); });
    // The first camera clears the whole drawable itself when it fills it with a colour; clearing
    // to black before it would only paint every pixel twice.
    const bool firstClearsAll = !cameras.empty() && cameras.front()->clearFlags == CameraClearFlags::SolidColor && [&] {
        const Rect r = cameras.front()->GetPixelRect();
        return r.x <= 0.0f && r.y <= 0.0f && r.x + r.width + 0.5f >= static_cast<float>(size.x) &&
               r.y + r.height + 0.5f >= static_cast<float>(size.y);
    }();
    if (!firstClearsAll) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* camera : cameras) {
        RenderCamera(*camera, camera->GetViewMatrix(), camera->GetProjectionMatrix(), camera->GetPixelRect());
    }
    // A copy: a layer may add or remove layers while it draws.
    const std::vector<Layer> layers = mLayers;
    for (const Layer& layer : layers) {
        // Set again for each layer, since a camera or the layer before may have left another
        // viewport.
        glViewport(0, 0, size.x, size.y);
        layer.draw();
    }
    return true;
}

// Draws the scene through one view: clear the rectangle, collect what the view sees, sort it, draw
// it. The matrices are passed in and the camera supplies only its clear settings, so a stereo eye
// can use its own view of the same camera.
void Graphics::RenderCamera(const Camera& camera, const glm::mat4& view, const glm::mat4& projection,
                            const Rect& viewport, Eye eye) {
    if (!mWindow || viewport.width <= 0 || viewport.height <= 0) return;
    const GLint x = static_cast<GLint>(viewport.x), y = static_cast<GLint>(viewport.y);
    // Sizes are rounded to the nearest pixel, so 540.6 becomes 541, while the origin is cut down
    // to a whole one.
    const GLsizei w = static_cast<GLsizei>(viewport.width + 0.5f), h = static_cast<GLsizei>(viewport.height + 0.5f);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    // glClear ignores the viewport; without the scissor a camera in a corner would wipe the whole
    // target.
    glEnable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const glm::vec4& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    struct Item {
        Drawable* renderer;
        DrawState state;
        float distance;
        std::size_t order;
    };
    const glm::mat4 viewProjection = projection * view;
    // The fourth column of the inverse view is the eye's position in the world, from which the
    // sorting distances are measured.
    const glm::vec3 eyePosition(glm::inverse(view)[3]);
    std::vector<Item> items;
    for (Drawable* r : mEngine.GetScene().FindComponents<Drawable>()) {
        if (!r->AsComponent().IsActiveAndEnabled() || !r->GetSharedMaterial() || !r->GetDrawMesh()) continue;
        const Bounds bounds = r->GetBounds();
        // Culled by the matrices drawn with: a stereo eye sees past the camera's own frustum.
        if (!BoundsInFrustum(viewProjection, bounds)) continue;
        items.push_back(
            {r, DrawState::For(*r->GetSharedMaterial()), glm::length(bounds.Center() - eyePosition), items.size()});
    }
    // Opaque first in tree order, then blended ones far to near; sorting orders win within a queue.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.state.queue != b.state.queue) return a.state.queue < b.state.queue;
        if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
        if (a.state.queue >= RenderQueue::kTransparent && a.distance != b.distance) return a.distance > b.distance;
        return a.order < b.order;
    });

    glDisable(GL_CULL_FACE);  // cards and hotspots are seen from both sides
    glActiveTexture(GL_TEXTURE0);
    for (const Item& item : items) {
        const Material& material = *item.renderer->GetSharedMaterial();
        const Shader& shader = *item.state.shader;
        // Set for each item, since the one before may have left blending on or depth writes off.
        ApplyDrawState(item.state);
        const glm::mat4 model = item.renderer->AsComponent().GetTransform().LocalToWorldMatrix();
        const glm::vec4 color = shader.UsesColor() ? material.GetColor() : glm::vec4(1.0f);
        shader.Use(viewProjection * model, color, material.GetMainTextureRegion(eye));
        if (shader.UsesTexture()) {
            // Without a texture of its own the material gets the white one; otherwise the shader
            // would sample whatever the last item left bound.
            TexturePtr texture = material.GetMainTexture();
            (texture ? texture : Texture::White())->Bind();
        }
        DrawWithState(item.state, *item.renderer->GetDrawMesh());
    }
    // A blended last item leaves depth writes off, and a later depth clear would then do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

WarmUpCount Graphics::WarmUp() {
    if (!mWindow) return {};
    return WarmUpScene(mEngine.GetScene());
}

std::optional<PixelImage> Graphics::ReadPixels() const {
    if (!mWindow) return std::nullopt;
    const glm::ivec2 size = mWindow->DrawableSize();
    PixelImage image;
    image.width = size.x;
    image.height = size.y;
    image.rgba.resize(static_cast<std::size_t>(size.x) * size.y * 4);
    std::vector<std::uint8_t> bottomUp(image.rgba.size());
    // Rows must follow each other without padding, as the `row` offsets below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    for (int y = 0; y < size.y; ++y) {
        // GL returns the bottom row first and the image starts at the top: with a height of 3, row
        // 0 is copied from row 2, row 1 from row 1 and row 2 from row 0.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((size.y - 1 - y) * row), row,
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;  // the screen is opaque
    return image;
}

// Draws and reads back immediately, whereas RequestScreenshot waits for the next render phase.
bool Graphics::SaveScreenshot(const std::filesystem::path& file) {
    if (!Render()) {
        Log::Info("screenshot " + file.string() + ": nothing is drawn without a window");
        return false;
    }
    std::optional<PixelImage> image = ReadPixels();
    return image && WritePngFile(file, *image);
}

// A waiting request also forces that frame to be drawn, even if unchanged. `done` may be empty; it
// gets false when there is no window or the file cannot be written.
void Graphics::RequestScreenshot(std::filesystem::path file, std::function<void(bool)> done) {
    mPendingShots.push_back({std::move(file), std::move(done)});
}

int Graphics::AddDrawLayer(int order, DrawLayer layer, PrepareLayer prepare) {
    const int id = mNextLayerId++;
    // Inserts after layers of equal order, so these draw in the order they were added: with orders
    // 0, 10, 10 a new 10 goes last and a new 5 goes second.
    const auto after = std::upper_bound(mLayers.begin(), mLayers.end(), order,
                                        [](int o, const Layer& l) { return o < l.order; });
    mLayers.insert(after, Layer{id, order, std::move(layer), std::move(prepare)});
    return id;
}

void Graphics::RemoveDrawLayer(int id) {
    std::erase_if(mLayers, [id](const Layer& layer) { return layer.id == id; });
}

int Graphics::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    const int id = mEngine.AddFrameHook(phase, std::move(hook));
    // Remembered so that the destructor removes the hook if the caller has not.
    mHooks.push_back(id);
    return id;
}

void Graphics::RemoveFrameHook(int id) {
    // Only hooks added through this object are removed; an unknown id, or one already removed,
    // does nothing.
    if (std::erase(mHooks, id) > 0) mEngine.RemoveFrameHook(id);
}

}  // namespace vr360
