#pragma once
// SceneObject: a node of the scene's object tree, with a name, a tag, an active flag, a
// Transform, children and components.
//
// Activity: an object is active in the hierarchy when it and all its ancestors are active.
// Turning that on or off runs OnEnable/OnDisable on its enabled components (and Awake the first
// time); turning it off also stops the frame tasks of its behaviours.
//
// Destruction (`Destroy`) is deferred: from that moment the object is no longer alive (refs
// resolve to none), no longer found by path or tag, and its components are disabled; its
// memory goes at the end of the frame.
//
// Ownership: a scene owns its root objects; every object owns its children and components.
// Templates are detached trees that the scene also owns (see Scene.h).
// Threads: main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace vr360 {

class Scene;

class SceneObject : public Object {
public:
    SceneObject(Scene* scene, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::string& GetTag() const { return mTag; }
    void SetTag(std::string tag) { mTag = std::move(tag); }
    // Full path from the root, names joined by "/".
    std::string GetPath() const;

    bool IsActiveSelf() const { return mActiveSelf; }
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    // True for the nodes of a template tree (never updated, never found by scene queries).
    bool IsTemplate() const { return mIsTemplate; }
    bool IsDestroyed() const { return mDestroyed; }
    // Marked to survive scene loads (only root objects can be).
    bool IsPersistent() const { return mPersistent; }

    Scene* GetScene() const { return mScene; }
    Transform& GetTransform() { return mTransform; }
    const Transform& GetTransform() const { return mTransform; }

    // Hierarchy.
    SceneObject* GetParent() const { return mParent; }
    // Moves this object under `parent` (none: to the scene's roots). With `keepWorldPlacement`
    // its world position, rotation and scale stay as they were; otherwise its local ones do.
    void SetParent(SceneObject* parent, bool keepWorldPlacement = true);
    std::size_t GetChildCount() const { return mChildren.size(); }
    SceneObject* GetChild(std::size_t index) const { return mChildren[index].get(); }
    // A descendant by a relative path of child names ("Panel/CloseButton", "Item[2]/Label"),
    // active or not; none when there is no such path.
    SceneObject* FindChild(std::string_view path) const;
    // The first descendant (depth first, this object first) with this name, active or not.
    SceneObject* FindDescendant(std::string_view name);
    bool IsChildOf(const SceneObject* ancestor) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : mComponents) {
            if (c->IsDestroyed()) continue;
            if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : mComponents) {
            if (c->IsDestroyed()) continue;
            if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
        }
        return found;
    }
    // Depth first, this object first; inactive objects included only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !IsActiveInHierarchy()) return nullptr;
        if (T* found = GetComponent<T>()) return found;
        for (const auto& child : mChildren) {
            if (child->mDestroyed) continue;
            if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectComponentsInChildren<T>(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }

    // Deferred destruction of this object and its subtree.
    void Destroy();
    // Deferred destruction of one component.
    void DestroyComponent(Component* component);

private:
    friend class Scene;

    template <class T>
    void CollectComponentsInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (mDestroyed || (!includeInactive && !IsActiveInHierarchy())) return;
        for (auto* c : GetComponents<T>()) found.push_back(c);
        for (const auto& child : mChildren) child->CollectComponentsInChildren<T>(found, includeInactive);
    }

    void AttachComponent(std::unique_ptr<Component> component);
    std::unique_ptr<SceneObject> DetachChild(SceneObject* child);
    void AdoptChild(std::unique_ptr<SceneObject> child);

    Scene* mScene;
    std::string mName;
    std::string mTag = "Untagged";
    bool mActiveSelf = true;
    bool mIsTemplate = false;
    bool mDestroyed = false;
    bool mPersistent = false;
    Transform mTransform;
    SceneObject* mParent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> mChildren;
    std::vector<std::unique_ptr<Component>> mComponents;
};

// One segment of an object path: a name with an optional sibling index ("ListItem[2]").
struct PathSegment {
    std::string name;
    int index = -1;  // -1: the first sibling of that name
};
// Splits "A/B[1]/C" into segments; an empty segment or a bad index gives an empty result.
std::vector<PathSegment> ParseObjectPath(std::string_view path);

}  // namespace vr360
