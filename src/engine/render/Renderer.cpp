/*
 * Holds the material, bounds and visibility logic that drawing components share through Drawable.
 * Materials are copied on demand: mOwnsMaterial tells whether mMaterial may be changed without
 * touching other renderers. GetBounds turns the mesh's local box into a world box with
 * TransformBounds, and SetVisible turns a change of state into notices to the owner's components.
 */
#include "engine/render/Renderer.h"

#include <glm/common.hpp>

#include "engine/scene/SceneObject.h"

namespace vr360 {

// A copy (a template's instance) shares the material and makes its own copy only when asked,
// and starts unseen: its notices begin with its first frame.
Drawable::Drawable(const Drawable& other) : sortingOrder(other.sortingOrder), mMaterial(other.mMaterial) {}

void Drawable::SetSharedMaterial(MaterialPtr material) {
    // Clearing the flag makes the next GetMaterial clone this material instead of handing out the
    // shared one.
    mMaterial = std::move(material);
    mOwnsMaterial = false;
}

const MaterialPtr& Drawable::GetMaterial() {
    if (!mOwnsMaterial) {
        mMaterial = mMaterial ? mMaterial->Clone() : Material::Create("Unlit/Color");
        mOwnsMaterial = true;
    }
    return mMaterial;
}

// The material passed in counts as this renderer's own, so GetMaterial returns that same object
// without cloning it.
void Drawable::SetMaterial(MaterialPtr material) {
    mMaterial = std::move(material);
    mOwnsMaterial = true;
}

Bounds Drawable::GetBounds() {
    Mesh* mesh = GetDrawMesh();
    const glm::mat4 world = AsComponent().GetTransform().LocalToWorldMatrix();
    if (!mesh || mesh->vertices.empty()) {
        // With nothing to draw, the bounds shrink to a point at the object's world position, the
        // matrix's translation column.
        const glm::vec3 at(world[3]);
        return {at, at};
    }
    return TransformBounds(mesh->GetBounds(), world);
}

void Drawable::SetVisible(bool visible) {
    if (visible == mVisible) return;
    // Set before the notices go out, so a receiver that asks IsVisible already gets the new
    // answer.
    mVisible = visible;
    SceneObject* owner = AsComponent().GetSceneObject();
    if (!owner) return;
    // Copied first: a receiver may add or remove components.
    std::vector<ComponentRef<Component>> receivers;
    for (const auto& c : owner->Components()) {
        if (!c->IsDestroyed() && dynamic_cast<VisibilityReceiver*>(c.get())) receivers.emplace_back(c.get());
    }
    for (auto& ref : receivers) {
        Component* c = ref.Get();
        // An earlier receiver may have destroyed this one.
        if (!c) continue;
        auto* receiver = dynamic_cast<VisibilityReceiver*>(c);
        if (visible) {
            receiver->OnBecameVisible();
        } else {
            receiver->OnBecameInvisible();
        }
    }
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& localToWorld) {
    Bounds out;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 (binary 101) takes max.x, min.y, max.z. All eight
        // are needed because a rotation can make any of them the extreme one.
        const glm::vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                               (i & 4) ? local.max.z : local.min.z);
        const glm::vec3 p(localToWorld * glm::vec4(corner, 1.0f));
        if (first) {
            // Starting from the first corner keeps the origin out of a box that doesn't contain
            // it.
            out.min = out.max = p;
            first = false;
        } else {
            out.min = glm::min(out.min, p);
            out.max = glm::max(out.max, p);
        }
    }
    return out;
}

}  // namespace vr360
