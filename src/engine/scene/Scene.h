#pragma once
// Scene: the object tree that is shown, the templates of the loaded scene, and the lifecycle
// that runs on them.
//
// One Scene lives as long as the engine. Loading a scene by name (SceneManager) removes every
// root object that is not persistent, with its tasks and delayed calls, drops the templates,
// and lets the new scene's builder create objects. Objects created while a build is under way
// wake up (Awake, OnEnable) at the end of the build, in tree order, and all of them start
// (Start) after that; objects created or activated later wake up at once and start before
// the frame they were made in is drawn (those made while it draws, before the next per-frame
// step); their first per-frame step is the next frame's.
//
// Queries (Find, FindWithTag) see only live objects of the tree, never templates; Find sees
// active objects only, like the platform's scene lookup.
//
// The scene also owns what its behaviours run on: the clock, the frame-task scheduler and the
// delayed calls. Behaviours reach them through their scene; the engine's frame loop advances
// the clock and runs the steps.
//
// Lifecycle calls wait in three cases, each with its own state: while a scene is being built
// (everything built wakes at the end of the build), while an instance is being placed (it wakes
// once it stands where it belongs) and while the scene is torn down (no script runs then).
//
// Threads: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/SceneObject.h"
#include "engine/tasks/Clock.h"
#include "engine/tasks/DelayedCalls.h"
#include "engine/tasks/TaskScheduler.h"

namespace vr360 {

// Where an instance made under a parent stands.
enum class InstancePlacement {
    KeepWorld,  // its world position, rotation and scale are those of the source
    KeepLocal,  // its local position, rotation and scale (relative to the parent) are the source's
};

class Scene {
public:
    explicit Scene(bool fixedStep = false);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The name of the loaded scene (empty before the first load).
    const std::string& GetName() const { return mName; }

    // A new active object at the root, or under `parent`.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // A new detached template tree; add children with CreateObject(name, templateRoot).
    SceneObject* CreateTemplate(std::string name);
    // A deep copy of `source` (a template or any live object). References inside the copied
    // tree are remapped to the copies; references outside are kept (see Component::VisitRefs).
    // The copy wakes once it is placed.
    //
    // At the root, with the source's local placement.
    SceneObject* Instantiate(const SceneObject& source);
    // Under `parent` (none: at the root), placed as `placement` says.
    SceneObject* Instantiate(const SceneObject& source, SceneObject* parent, InstancePlacement placement);
    // Under `parent` (none: at the root) at this world position and rotation, with the
    // source's local scale.
    SceneObject* Instantiate(const SceneObject& source, const glm::vec3& position, const glm::quat& rotation,
                             SceneObject* parent = nullptr);

    // Marks a root object to survive scene loads (moves a child to the root first).
    void KeepOnLoad(SceneObject* object);

    // The first active object (tree order) whose path ends with `path` ("AlertObject/NetworkAlert",
    // "ListItem[2]/Thumbnail"); with `includeInactive` inactive ones count too.
    SceneObject* Find(std::string_view path, bool includeInactive = false) const;
    // Every active object with this tag, in tree order.
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindComponent(bool includeInactive = false) const {
        for (const auto& root : mRoots) {
            if (root->mDestroyed) continue;
            if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const {
        std::vector<T*> found;
        for (const auto& root : mRoots) {
            if (root->mDestroyed) continue;
            for (T* c : root->GetComponentsInChildren<T>(includeInactive)) found.push_back(c);
        }
        return found;
    }
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return mRoots; }
    // The loaded scene's templates, for passes over everything it may show (the shader warm-up).
    const std::vector<std::unique_ptr<SceneObject>>& Templates() const { return mTemplates; }
    // Visits every live object of the tree in depth-first order (not templates).
    void ForEachObject(const std::function<void(SceneObject&)>& visit) const;

    // What behaviours run on.
    Clock& GetClock() { return mClock; }
    const Clock& GetClock() const { return mClock; }
    TaskScheduler& Tasks() { return mTasks; }
    DelayedCalls& Delayed() { return mDelayed; }

    // Frame steps, called by the engine's frame loop.
    void RunStarts();
    void RunUpdates();
    void RunTasks() { mTasks.Step(); }
    void RunDelayedCalls() { mDelayed.Step(mClock.Time()); }
    void FlushDestroyed();

    // Scene loading, called by SceneManager.
    void BeginBuild(std::string name);
    void EndBuild();
    void UnloadNonPersistent();
    bool IsBuilding() const { return mBuildingScene; }
    // The engine's end: every object goes, persistent ones too, with the lifecycle calls.
    void DestroyEverything();

    // True while lifecycle calls wait (a build, an instance being placed, the teardown).
    bool DefersLifecycle() const { return mBuildingScene || mPlacingInstance || mTearingDown; }

private:
    friend class SceneObject;
    friend class Component;

    void AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> TakeRoot(SceneObject* object);
    // Lifecycle for a subtree that became active in the hierarchy, or stopped being.
    void Activate(SceneObject& object);
    void Deactivate(SceneObject& object);
    void WakeComponent(Component& component);
    void DisableComponent(Component& component);
    void MarkDestroyed(SceneObject& object);
    void MarkComponentDestroyed(Component& component);
    void DestroyNow(std::unique_ptr<SceneObject> object);
    // Marks every root (only the non-persistent ones unless `persistentToo`) destroyed, walking
    // snapshots: OnDisable runs scripts that may create, reparent or destroy roots meanwhile.
    void DestroyRoots(bool persistentToo);
    std::unique_ptr<SceneObject> CloneTree(const SceneObject& source, SceneObject* parent, RefRemap& remap,
                                           std::vector<SceneObject*>& copies);
    // The copy of `source`, remapped and checked, not yet in the tree.
    std::unique_ptr<SceneObject> Copy(const SceneObject& source);

    // Declared first so that they go last: frame tasks may hold pointers into the objects.
    Clock mClock;
    TaskScheduler mTasks{mClock};
    DelayedCalls mDelayed;

    std::string mName;
    std::vector<std::unique_ptr<SceneObject>> mRoots;
    std::vector<std::unique_ptr<SceneObject>> mTemplates;
    std::vector<ObjectRef> mPendingDestroy;
    std::vector<ComponentRef<Component>> mPendingStart;
    std::vector<Component*> mPendingComponentDestroy;
    bool mBuildingScene = false;    // between BeginBuild and EndBuild
    bool mPlacingInstance = false;  // inside Instantiate, until the copy stands in place
    bool mTearingDown = false;      // in the destructor
    bool mHasDestroyed = false;
};

}  // namespace vr360
