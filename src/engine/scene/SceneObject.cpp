/*
 * Keeps the tree's links, activity and ownership consistent while objects move, switch on or off,
 * or are destroyed. Each node is held by one unique_ptr, in its parent or in the scene, and a move
 * passes that pointer from one holder to the other. A change that flips an object's activity in
 * the hierarchy is handed to the Scene, which runs the lifecycle, unless the Scene is deferring
 * such calls. Path lookups first split the text into segments, then walk down one level per
 * segment.
 */
#include "engine/scene/SceneObject.h"

#include <cassert>
#include <charconv>

#include "engine/scene/Scene.h"

namespace vr360 {

// The owner is not taken from the source; AttachComponent sets it when an object takes the copy.
Component::Component(const Component& other) : Object(other), mEnabled(other.mEnabled) {}

Scene* Component::GetScene() const { return mOwner ? mOwner->GetScene() : nullptr; }

Transform& Component::GetTransform() const {
    assert(mOwner && "component is not attached to an object");
    return mOwner->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
    return mEnabled && !mDestroyed && mOwner && mOwner->IsActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    // On a template, an inactive object or a component without an owner, only the flag changes and
    // no script runs.
    if (!mOwner || mDestroyed || mOwner->IsTemplate() || !mOwner->IsActiveInHierarchy()) return;
    Scene* scene = mOwner->GetScene();
    if (!scene || scene->DefersLifecycle()) return;
    if (enabled) {
        scene->WakeComponent(*this);
    } else if (mEnabledNotified) {
        // Cleared before the call, so a nested disable from inside OnDisable does not run it again
        // unless the component was woken in between.
        mEnabledNotified = false;
        OnDisable();
    }
}

SceneObject::SceneObject(Scene* scene, std::string name)
    : mScene(scene), mName(std::move(name)), mTransform(this) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::GetPath() const {
    return mParent ? mParent->GetPath() + "/" + mName : mName;
}

bool SceneObject::IsActiveInHierarchy() const {
    if (!mActiveSelf || mDestroyed || mIsTemplate) return false;
    return !mParent || mParent->IsActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
    if (mActiveSelf == active || mDestroyed) return;
    // Activity is sampled before and after the change. Under an inactive parent both samples are
    // false, so only the flag is stored and no lifecycle call runs.
    const bool wasActive = IsActiveInHierarchy();
    mActiveSelf = active;
    const bool nowActive = IsActiveInHierarchy();
    if (!mScene || wasActive == nowActive || mScene->DefersLifecycle()) return;
    if (nowActive) {
        mScene->Activate(*this);
    } else {
        mScene->Deactivate(*this);
    }
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = mParent; p; p = p->mParent) {
        if (p == ancestor) return true;
    }
    return false;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement) {
    if (parent == mParent || parent == this || mDestroyed) return;
    // Ownership follows the tree, so a cycle would leave the subtree owning itself, detached from
    // the scene.
    assert(!(parent && parent->IsChildOf(this)) && "an object cannot become a child of its own subtree");
    assert(!(parent && parent->mIsTemplate != mIsTemplate) && "templates and live objects do not mix");

    // Read before detaching: the world getters walk the parent chain, which DetachChild cuts.
    const glm::vec3 worldPosition = mTransform.GetPosition();
    const glm::quat worldRotation = mTransform.GetRotation();
    const glm::vec3 worldScale = mTransform.GetLossyScale();
    const bool wasActive = IsActiveInHierarchy();

    std::unique_ptr<SceneObject> self = mParent ? mParent->DetachChild(this) : mScene->TakeRoot(this);
    assert(self);
    if (parent) {
        parent->AdoptChild(std::move(self));
        // Only roots can be persistent, so the mark is lost on moving under a parent.
        mPersistent = false;
    } else {
        mParent = nullptr;
        mScene->AddRoot(std::move(self));
    }

    if (keepWorldPlacement) {
        mTransform.SetPosition(worldPosition);
        mTransform.SetRotation(worldRotation);
        // Division is per axis: a world scale of 6 under a parent whose lossy scale is 2 gives a
        // local scale of 3.
        const glm::vec3 parentScale = mParent ? mParent->GetTransform().GetLossyScale() : glm::vec3(1.0f);
        mTransform.SetLocalScale(worldScale / parentScale);
    }

    const bool nowActive = IsActiveInHierarchy();
    if (wasActive != nowActive && !mScene->DefersLifecycle()) {
        if (nowActive) {
            mScene->Activate(*this);
        } else {
            mScene->Deactivate(*this);
        }
    }
}

std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (it->get() == child) {
            // The pointer is moved out before the erase, which would otherwise delete the child
            // and its subtree.
            std::unique_ptr<SceneObject> owned = std::move(*it);
            mChildren.erase(it);
            owned->mParent = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
    child->mParent = this;
    child->mIsTemplate = mIsTemplate;
    mChildren.push_back(std::move(child));
}

// "A/B[1]/C" gives A with index -1, B with 1 and C with -1. Leading, trailing or doubled slashes
// make an empty segment, which rejects the whole path.
std::vector<PathSegment> ParseObjectPath(std::string_view path) {
    std::vector<PathSegment> segments;
    while (true) {
        const std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty()) return {};
        PathSegment segment;
        if (part.back() == ']') {
            const std::size_t open = part.rfind('[');
            if (open == std::string_view::npos || open == 0) return {};
            // For "ListItem[2]", open is 8 and the size 11, so one character is taken from
            // position 9: "2".
            std::string_view digits = part.substr(open + 1, part.size() - open - 2);
            int index = -1;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The number must fill the brackets: "[2x]", "[]", a negative index or one too large
            // for int is refused.
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || index < 0) return {};
            segment.index = index;
            part = part.substr(0, open);
        }
        segment.name = std::string(part);
        segments.push_back(std::move(segment));
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return segments;
}

namespace {

// The index counts only live siblings of the same name. Among A, B, A, index 1 picks the third
// child; if the first A is destroyed, that child becomes index 0.
SceneObject* ChildBySegment(const std::vector<std::unique_ptr<SceneObject>>& children, const PathSegment& segment) {
    int seen = 0;
    const int wanted = segment.index < 0 ? 0 : segment.index;
    for (const auto& child : children) {
        if (child->IsDestroyed() || child->GetName() != segment.name) continue;
        if (seen++ == wanted) return child.get();
    }
    return nullptr;
}

}  // namespace

SceneObject* SceneObject::FindChild(std::string_view path) const {
    const auto segments = ParseObjectPath(path);
    // An empty or malformed path finds nothing, rather than this object.
    if (segments.empty()) return nullptr;
    const SceneObject* at = this;
    for (const auto& segment : segments) {
        at = ChildBySegment(at->mChildren, segment);
        if (!at) return nullptr;
    }
    return const_cast<SceneObject*>(at);
}

SceneObject* SceneObject::FindDescendant(std::string_view name) {
    // A destroyed node hides its whole subtree from the search.
    if (mDestroyed) return nullptr;
    if (mName == name) return this;
    for (const auto& child : mChildren) {
        if (SceneObject* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    assert(!mDestroyed && "added a component to a destroyed object");
    component->mOwner = this;
    Component& ref = *component;
    mComponents.push_back(std::move(component));
    // Woken only once stored, so its scripts can already find it through the owner. The reference
    // stays valid even if they add components, because the vector holds pointers and the component
    // itself does not move.
    if (!mIsTemplate && mScene && !mScene->DefersLifecycle() && IsActiveInHierarchy()) mScene->WakeComponent(ref);
}

void SceneObject::Destroy() {
    if (mDestroyed || !mScene) return;
    mScene->MarkDestroyed(*this);
}

void SceneObject::DestroyComponent(Component* component) {
    // A component owned by another object is ignored, as is a second request for the same one.
    if (!component || component->mOwner != this || component->mDestroyed || !mScene) return;
    mScene->MarkComponentDestroyed(*component);
}

}  // namespace vr360
