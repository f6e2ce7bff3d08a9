#pragma once
// Components and behaviours: what a scene object carries.
//
// Lifecycle, driven by the scene (see Scene.h for when each runs):
//   Awake      once, when the object is first active in the hierarchy (at the end of a scene
//              build for built objects, at once for objects instantiated or added later);
//   OnEnable   each time the component becomes active-and-enabled;
//   Start      once, before the first Update, after every Awake of the same scene build;
//   Update     each frame while active-and-enabled;
//   OnDisable  each time it stops being active-and-enabled (also when destroyed);
//   OnDestroy  once, when the object or component is destroyed.
//
// A component is cloned when its template is instantiated: every class declares
// VR360_CLONEABLE(Class) (a copy of the component's fields) and, when it holds references to
// other objects, overrides VisitRefs to hand each Ref field to the visitor (a class that
// derives from another calls its base's VisitRefs first). That one list serves the remapping
// (references into the template follow the copy; references outside are kept) and the debug
// check after Instantiate that no reference of the copy still points into the template.
// Callbacks are not inherited by the copy (see Event.h).
//
// Threads: main thread only. Components are owned by their SceneObject; keep a ComponentRef
// (never a raw pointer) past the current call.

#include <memory>
#include <string>

#include "engine/scene/Object.h"

namespace vr360 {

class Scene;
class SceneObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override = default;

    SceneObject* GetSceneObject() const { return mOwner; }
    // The scene of this component's object, with its clock, tasks and delayed calls (none
    // while the component is not attached).
    Scene* GetScene() const;
    Transform& GetTransform() const;

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual void VisitRefs(RefVisitor&) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Lifecycle bookkeeping, for the scene.
    bool HasAwoken() const { return mAwoken; }
    bool HasStarted() const { return mStarted; }
    bool IsDestroyed() const { return mDestroyed; }

protected:
    // Called when the component stops running: its object left the active hierarchy
    // (`destroyed` false) or the component or its object was destroyed (`destroyed` true).
    // Behaviours stop their frame tasks here, and their delayed calls when destroyed.
    virtual void OnLifecycleStop(bool /*destroyed*/) {}

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* mOwner = nullptr;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnabledNotified = false;  // OnEnable was called without a matching OnDisable
    bool mDestroyed = false;
    bool mStartQueued = false;
};

}  // namespace vr360

#define VR360_CLONEABLE(Class)                                       \
public:                                                              \
    std::unique_ptr<::vr360::Component> Clone() const override {     \
        return std::make_unique<Class>(*this);                       \
    }
