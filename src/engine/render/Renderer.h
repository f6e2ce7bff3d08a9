#pragma once
// Renderer: a component that draws something in the 3D scene with a material, and MeshRenderer,
// which draws a mesh. A renderer knows its world-space bounds and whether any camera sees it.
//
// Visibility notices: once per frame the render system tests every active renderer's bounds
// against every active camera's view. When a renderer becomes visible to some camera, or stops
// being visible to all of them (also by being disabled or deactivated), the components of its
// object that implement VisibilityReceiver hear of it. This runs headless too (the screen then
// has its default size).
//
// Materials: `GetSharedMaterial` is the material as assigned (shared with other renderers);
// `GetMaterial` gives this renderer its own copy the first time it is called, so changing it
// (a tint) touches this object only.
//
// Threads: main thread only. Renderers are components, owned by their scene object.

#include <glm/mat4x4.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace vr360 {

class VisibilityReceiver {
public:
    virtual ~VisibilityReceiver() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

// What the render system draws and tests for visibility: a mesh with a material on a
// component's object. Renderer is the plain component; other drawing components (3D text
// meshes) mix it in as well.
class Drawable {
public:
    Drawable() = default;
    Drawable(const Drawable& other);
    Drawable& operator=(const Drawable&) = delete;
    virtual ~Drawable() = default;

    // The component this is (for its transform, object and enabled state).
    virtual Component& AsComponent() = 0;
    const Component& AsComponent() const { return const_cast<Drawable*>(this)->AsComponent(); }

    const MaterialPtr& GetSharedMaterial() const { return mMaterial; }
    void SetSharedMaterial(MaterialPtr material);
    // This renderer's own material (copied from the shared one on first use).
    const MaterialPtr& GetMaterial();
    void SetMaterial(MaterialPtr material);

    // The local mesh drawn (none: nothing to draw).
    virtual Mesh* GetDrawMesh() = 0;
    // World-space bounds of what is drawn.
    Bounds GetBounds();

    bool IsVisible() const { return mVisible; }
    // Within one render queue, higher orders draw later (on top).
    int sortingOrder = 0;

    // Render system: a change of visibility, passed on to the object's receivers.
    void SetVisible(bool visible);

private:
    MaterialPtr mMaterial;
    bool mOwnsMaterial = false;
    bool mVisible = false;
};

class Renderer : public Component, public Drawable {
public:
    Renderer() = default;
    Renderer(const Renderer& other) : Component(other), Drawable(other) {}
    Component& AsComponent() override { return *this; }
};

class MeshRenderer : public Renderer {
    VR360_CLONEABLE(MeshRenderer)
public:
    MeshRenderer() = default;
    explicit MeshRenderer(MeshPtr mesh, MaterialPtr material = nullptr) : mMesh(std::move(mesh)) {
        SetSharedMaterial(std::move(material));
    }
    const MeshPtr& GetMesh() const { return mMesh; }
    void SetMesh(MeshPtr mesh) { mMesh = std::move(mesh); }
    Mesh* GetDrawMesh() override { return mMesh.get(); }

private:
    MeshPtr mMesh;
};

// The world-space box around `local` after `localToWorld`.
Bounds TransformBounds(const Bounds& local, const glm::mat4& localToWorld);

}  // namespace vr360
