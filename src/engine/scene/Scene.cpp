/*
 * Owns the object trees and drives the lifecycle of their components. Live trees hang from mRoots;
 * templates sit in a separate list that lookups and updates do not walk. Activation wakes
 * components and queues their first Start, which RunStarts delivers and RunUpdates requires.
 * Destruction has two phases: marking runs OnDisable and retires ids at once, while FlushDestroyed
 * later runs OnDestroy and frees the memory. Because callbacks can change the tree, the
 * activation, start and update walks hold references collected beforehand and test them again
 * before use.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/Log.h"

namespace vr360 {

Scene::Scene(bool fixedStep) : mClock(fixedStep) {}

Scene::~Scene() {
    // Tear down without lifecycle calls: the engine around the scripts may be gone already.
    // Tasks first, while the objects their frames point into still exist.
    mTearingDown = true;
    mTasks.StopEverything();
    mDelayed.Clear();
    mRoots.clear();
    mTemplates.clear();
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(this, std::move(name));
    SceneObject* raw = object.get();
    if (parent) {
        parent->AdoptChild(std::move(object));
    } else {
        AddRoot(std::move(object));
    }
    // A new object has no components yet, so there is nothing to wake.
    return raw;
}

SceneObject* Scene::CreateTemplate(std::string name) {
    auto object = std::make_unique<SceneObject>(this, std::move(name));
    object->mIsTemplate = true;
    SceneObject* raw = object.get();
    // Kept out of mRoots, so Find, the tag searches and RunUpdates, which walk that list, do not
    // reach a template.
    mTemplates.push_back(std::move(object));
    return raw;
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object) {
    object->mParent = nullptr;
    object->mIsTemplate = false;
    mRoots.push_back(std::move(object));
}

// Hands ownership to the caller, or returns null when the object is in neither top-level list, as
// a child is. The pointer is moved out before the erase, which would otherwise delete the object.
std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject* object) {
    for (auto* list : {&mRoots, &mTemplates}) {
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->get() == object) {
                std::unique_ptr<SceneObject> owned = std::move(*it);
                list->erase(it);
                return owned;
            }
        }
    }
    return nullptr;
}

void Scene::KeepOnLoad(SceneObject* object) {
    if (!object || object->mDestroyed || object->mIsTemplate) return;
    // Unloading tests the persistent flag on roots alone, so a child has to become a root before
    // the flag can protect it.
    if (object->mParent) object->SetParent(nullptr, true);
    object->mPersistent = true;
}

// Copies depth first, parent before children, leaving out what is marked destroyed. The persistent
// and template flags are not carried over. References inside the cloned components have not been
// remapped when this returns; the remap only records which copy stands for which source.
std::unique_ptr<SceneObject> Scene::CloneTree(const SceneObject& source, SceneObject* parent, RefRemap& remap,
                                              std::vector<SceneObject*>& copies) {
    auto copy = std::make_unique<SceneObject>(this, source.mName);
    copy->mTag = source.mTag;
    copy->mActiveSelf = source.mActiveSelf;
    copy->mParent = parent;
    copy->mTransform.CopyPlacementFrom(source.mTransform);
    remap.Add(source.GetId(), copy->GetId());
    copies.push_back(copy.get());
    for (const auto& component : source.mComponents) {
        if (component->mDestroyed) continue;
        std::unique_ptr<Component> cloned = component->Clone();
        cloned->mOwner = copy.get();
        remap.Add(component->GetId(), cloned->GetId());
        copy->mComponents.push_back(std::move(cloned));
    }
    for (const auto& child : source.mChildren) {
        if (child->mDestroyed) continue;
        copy->mChildren.push_back(CloneTree(*child, copy.get(), remap, copies));
    }
    return copy;
}

namespace {

// Finds references that still point into the source tree after remapping: a class whose
// VisitRefs does not hand the visitor its real fields, so the copy would act on the template.
class IntoSourceCheck : public RefVisitor {
public:
    explicit IntoSourceCheck(const RefRemap& remap) : mRemap(remap) {}
    int found = 0;

protected:
    void Visit(ObjectId& id) override {
        if (mRemap.Contains(id)) ++found;
    }

private:
    const RefRemap& mRemap;
};

}  // namespace

std::unique_ptr<SceneObject> Scene::Copy(const SceneObject& source) {
    RefRemap remap;
    std::vector<SceneObject*> copies;
    std::unique_ptr<SceneObject> root = CloneTree(source, nullptr, remap, copies);
    // Only now is the map complete: a component may refer to an object cloned after it. If source
    // ids 5 and 6 became 20 and 21, a reference to 6 turns into 21, and one to 9, outside the
    // tree, stays 9.
    for (SceneObject* copy : copies) {
        for (auto& component : copy->mComponents) component->VisitRefs(remap);
    }
#ifndef NDEBUG
    for (SceneObject* copy : copies) {
        for (auto& component : copy->mComponents) {
            IntoSourceCheck check(remap);
            component->VisitRefs(check);
            if (check.found > 0) {
                Log::Error("Instantiate: a component of \"" + copy->GetPath() + "\" (copied from \"" +
                           source.GetName() + "\") still refers into its source");
            }
        }
    }
#endif
    return root;
}

SceneObject* Scene::Instantiate(const SceneObject& source) {
    return Instantiate(source, nullptr, InstancePlacement::KeepLocal);
}

SceneObject* Scene::Instantiate(const SceneObject& source, SceneObject* parent, InstancePlacement placement) {
    assert(!(parent && parent->mIsTemplate) && "instantiate into a template");
    const Transform& from = source.GetTransform();
    const glm::vec3 worldPosition = from.GetPosition();
    const glm::quat worldRotation = from.GetRotation();
    const glm::vec3 worldScale = from.GetLossyScale();

    // Saved and restored rather than cleared: when the overload with a position calls this one,
    // the flag has to stay set until that overload has placed the copy.
    const bool wasPlacing = mPlacingInstance;
    mPlacingInstance = true;  // the copy's scripts wake once it stands in place
    std::unique_ptr<SceneObject> root = Copy(source);
    SceneObject* raw = root.get();
    if (parent) {
        parent->AdoptChild(std::move(root));
    } else {
        AddRoot(std::move(root));
    }
    if (placement == InstancePlacement::KeepWorld) {
        Transform& to = raw->mTransform;
        to.SetPosition(worldPosition);
        to.SetRotation(worldRotation);
        const glm::vec3 parentScale = parent ? parent->GetTransform().GetLossyScale() : glm::vec3(1.0f);
        // The parent's scale multiplies the local one, so it is divided out: a source at world
        // scale 2 under a parent of scale 4 gets 0.5.
        to.SetLocalScale(worldScale / parentScale);
    }
    mPlacingInstance = wasPlacing;
    if (!DefersLifecycle() && raw->IsActiveInHierarchy()) Activate(*raw);
    return raw;
}

SceneObject* Scene::Instantiate(const SceneObject& source, const glm::vec3& position, const glm::quat& rotation,
                                SceneObject* parent) {
    const bool wasPlacing = mPlacingInstance;
    mPlacingInstance = true;
    SceneObject* copy = Instantiate(source, parent, InstancePlacement::KeepLocal);
    copy->mTransform.SetPosition(position);
    copy->mTransform.SetRotation(rotation);
    mPlacingInstance = wasPlacing;
    if (!DefersLifecycle() && copy->IsActiveInHierarchy()) Activate(*copy);
    return copy;
}

// Brings a component as far as its state allows, and can be called repeatedly: each flag is set
// before its callback, so a callback that leads back here does not run twice.
void Scene::WakeComponent(Component& component) {
    if (component.mDestroyed) return;
    if (!component.mAwoken) {
        component.mAwoken = true;
        component.Awake();
        // Awake may have destroyed the component or switched its object off. In the second case
        // OnEnable and Start are left for a later activation, where mAwoken keeps Awake from
        // repeating.
        if (component.mDestroyed || !component.mOwner->IsActiveInHierarchy()) return;
    }
    if (component.mEnabled && !component.mEnabledNotified) {
        component.mEnabledNotified = true;
        component.OnEnable();
    }
    // Start is queued, not called, so that the Awakes of a whole build can finish first. The
    // queued flag prevents a second entry when the component is woken again before RunStarts.
    if (component.mEnabled && !component.mStarted && !component.mStartQueued) {
        component.mStartQueued = true;
        mPendingStart.emplace_back(&component);
    }
}

void Scene::DisableComponent(Component& component) {
    // OnDisable pairs with an earlier OnEnable, so a component that was never enabled gets none.
    // The lifecycle stop below is sent regardless, which ends the frame tasks of disabled
    // behaviours too.
    if (component.mEnabledNotified) {
        component.mEnabledNotified = false;
        component.OnDisable();
    }
    component.OnLifecycleStop(false);
}

namespace {

// Objects of a subtree in tree order, as references (scripts may change the tree meanwhile).
void CollectRefs(SceneObject& object, std::vector<ObjectRef>& out) {
    if (object.IsDestroyed()) return;
    out.emplace_back(&object);
    for (std::size_t i = 0; i < object.GetChildCount(); ++i) CollectRefs(*object.GetChild(i), out);
}

std::vector<ComponentRef<Component>> ComponentRefsOf(const SceneObject& object) {
    std::vector<ComponentRef<Component>> refs;
    for (const auto& c : object.Components()) refs.emplace_back(c.get());
    return refs;
}

}  // namespace

// Wakes parents before their children. The activity tests are repeated before each component,
// because an earlier Awake or OnEnable may have switched off or destroyed part of the subtree; o
// stays readable then, since its memory is released later by FlushDestroyed.
void Scene::Activate(SceneObject& object) {
    std::vector<ObjectRef> objects;
    CollectRefs(object, objects);
    for (const ObjectRef& ref : objects) {
        SceneObject* o = ref.Get();
        if (!o || !o->IsActiveInHierarchy()) continue;
        for (const auto& cref : ComponentRefsOf(*o)) {
            Component* c = cref.Get();
            if (c && o->IsActiveInHierarchy()) WakeComponent(*c);
        }
    }
}

void Scene::Deactivate(SceneObject& object) {
    std::vector<ObjectRef> objects;
    CollectRefs(object, objects);
    for (const ObjectRef& ref : objects) {
        SceneObject* o = ref.Get();
        if (!o) continue;
        for (const auto& cref : ComponentRefsOf(*o)) {
            if (Component* c = cref.Get()) DisableComponent(*c);
        }
    }
}

void Scene::MarkDestroyed(SceneObject& object) {
    if (object.mDestroyed) return;
    // OnDisable runs while references into the subtree still resolve. The subtree is gathered only
    // afterwards, because those callbacks may have added, moved or destroyed children.
    if (object.IsActiveInHierarchy()) Deactivate(object);
    std::vector<SceneObject*> subtree;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        subtree.push_back(&o);
        for (auto& child : o.mChildren) collect(*child);
    };
    collect(object);
    for (SceneObject* o : subtree) {
        if (o->mDestroyed) continue;
        o->mDestroyed = true;
        for (auto& c : o->mComponents) {
            if (c->mDestroyed) continue;
            c->mDestroyed = true;
            c->OnLifecycleStop(true);
            c->Retire();
        }
        o->Retire();
    }
    mHasDestroyed = true;
}

void Scene::MarkComponentDestroyed(Component& component) {
    if (component.mDestroyed) return;
    DisableComponent(component);
    component.mDestroyed = true;
    component.OnLifecycleStop(true);
    component.Retire();
    mPendingComponentDestroy.push_back(&component);
    mHasDestroyed = true;
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy further objects; bounded so a script that keeps doing so cannot hang.
    for (int round = 0; round < 16 && mHasDestroyed; ++round) {
        // Cleared before the callbacks, so that destruction marked by an OnDestroy sets it again
        // and gets another round. What is left after 16 rounds stays marked for the next flush.
        mHasDestroyed = false;
        std::vector<std::unique_ptr<SceneObject>> dead;
        std::function<void(std::vector<std::unique_ptr<SceneObject>>&)> sweep =
            [&](std::vector<std::unique_ptr<SceneObject>>& list) {
                for (auto it = list.begin(); it != list.end();) {
                    // A destroyed object takes its subtree along, so the sweep descends only into
                    // survivors, where a child may have been destroyed on its own.
                    if ((*it)->mDestroyed) {
                        dead.push_back(std::move(*it));
                        it = list.erase(it);
                    } else {
                        sweep((*it)->mChildren);
                        ++it;
                    }
                }
            };
        sweep(mRoots);
        sweep(mTemplates);

        std::vector<Component*> deadComponents;
        deadComponents.swap(mPendingComponentDestroy);
        // These OnDestroy calls all run before the components are freed. An owner destroyed in the
        // same flush still exists, since dead holds it until the last step, and erasing the
        // components here keeps DestroyNow from notifying them again.
        for (Component* c : deadComponents) {
            if (c->mAwoken) c->OnDestroy();
        }
        for (Component* c : deadComponents) {
            SceneObject* owner = c->mOwner;
            std::erase_if(owner->mComponents, [c](const auto& owned) { return owned.get() == c; });
        }
        for (auto& object : dead) DestroyNow(std::move(object));
    }
}

void Scene::DestroyNow(std::unique_ptr<SceneObject> object) {
    std::function<void(SceneObject&)> notify = [&](SceneObject& o) {
        for (auto& c : o.mComponents) {
            if (c->mAwoken) c->OnDestroy();
        }
        for (auto& child : o.mChildren) notify(*child);
    };
    notify(*object);
    object.reset();
}

// Returns the first match in tree order, parents before children. Without a leading slash the path
// may match at any depth: segments b, c fit an object at a/b/c, while with the slash b has to be a
// root.
SceneObject* Scene::Find(std::string_view path, bool includeInactive) const {
    bool anchored = !path.empty() && path.front() == '/';
    if (anchored) path.remove_prefix(1);
    const auto segments = ParseObjectPath(path);
    if (segments.empty()) return nullptr;

    // Does `object` sit at the end of the path: its own segment last, its ancestors before?
    auto siblingsOf = [this](const SceneObject& o) -> const std::vector<std::unique_ptr<SceneObject>>& {
        return o.mParent ? o.mParent->mChildren : mRoots;
    };
    auto matches = [&](const SceneObject& object) {
        const SceneObject* at = &object;
        for (std::size_t i = segments.size(); i-- > 0;) {
            if (!at) return false;
            const PathSegment& segment = segments[i];
            if (at->mName != segment.name) return false;
            // The index counts live siblings of the same name from zero, in list order: among A,
            // B, A the last one is at position 1. A negative index accepts any of them.
            if (segment.index >= 0) {
                int position = 0;
                for (const auto& sibling : siblingsOf(*at)) {
                    if (sibling.get() == at) break;
                    if (!sibling->mDestroyed && sibling->mName == segment.name) ++position;
                }
                if (position != segment.index) return false;
            }
            at = at->mParent;
        }
        return !anchored || at == nullptr;
    };

    SceneObject* found = nullptr;
    std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.mDestroyed) return false;
        if (!includeInactive && !o.IsActiveInHierarchy()) return false;
        if (matches(o)) {
            found = &o;
            return true;
        }
        for (auto& child : o.mChildren) {
            if (walk(*child)) return true;
        }
        return false;
    };
    for (const auto& root : mRoots) {
        if (walk(*root)) break;
    }
    return found;
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    ForEachObject([&](SceneObject& o) {
        if (o.mTag == tag && o.IsActiveInHierarchy()) found.push_back(&o);
    });
    return found;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    auto all = FindObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

void Scene::ForEachObject(const std::function<void(SceneObject&)>& visit) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.mDestroyed) return;
        visit(o);
        for (std::size_t i = 0; i < o.mChildren.size(); ++i) walk(*o.mChildren[i]);
    };
    for (std::size_t i = 0; i < mRoots.size(); ++i) walk(*mRoots[i]);
}

void Scene::RunStarts() {
    std::vector<ComponentRef<Component>> pending;
    // Swapped out first, so components queued by a Start wait for the next call instead of growing
    // the list being walked.
    pending.swap(mPendingStart);
    for (const auto& ref : pending) {
        Component* c = ref.Get();
        if (!c) continue;
        c->mStartQueued = false;
        // One that is inactive now is dropped from the queue; with the queued flag cleared above,
        // a later wake can queue it again.
        if (c->mStarted || !c->IsActiveAndEnabled()) continue;
        c->mStarted = true;
        c->Start();
    }
}

void Scene::RunUpdates() {
    std::vector<ComponentRef<Component>> running;
    // The list is fixed before the first Update, so objects created during this pass wait for the
    // next. A component whose Start is still pending is left out.
    ForEachObject([&](SceneObject& o) {
        if (!o.IsActiveInHierarchy()) return;
        for (const auto& c : o.mComponents) {
            if (c->mStarted && c->mEnabled && !c->mDestroyed) running.emplace_back(c.get());
        }
    });
    for (const auto& ref : running) {
        Component* c = ref.Get();
        if (c && c->mStarted && c->IsActiveAndEnabled()) c->Update();
    }
}

void Scene::BeginBuild(std::string name) {
    mName = std::move(name);
    mBuildingScene = true;
}

namespace {

// Root objects as references, for walks during which scripts may add, move or destroy roots.
std::vector<ObjectRef> RootRefs(const std::vector<std::unique_ptr<SceneObject>>& roots) {
    std::vector<ObjectRef> refs;
    refs.reserve(roots.size());
    for (const auto& root : roots) refs.emplace_back(root.get());
    return refs;
}

}  // namespace

void Scene::EndBuild() {
    mBuildingScene = false;
    // The active roots are all woken before RunStarts, so a Start can rely on the Awakes of
    // objects under other roots.
    for (const ObjectRef& ref : RootRefs(mRoots)) {
        if (SceneObject* root = ref.Get(); root && root->IsActiveInHierarchy()) Activate(*root);
    }
    RunStarts();
}

void Scene::DestroyRoots(bool persistentToo) {
    // Roots that an OnDisable created during a walk are taken by the next one; bounded so that
    // a script that keeps doing so cannot hang the load.
    for (int round = 0; round < 16; ++round) {
        bool any = false;
        // Roots marked in an earlier round are still in mRoots, but their retired ids resolve to
        // none, so a round counts only new ones.
        for (const ObjectRef& ref : RootRefs(mRoots)) {
            SceneObject* root = ref.Get();
            // A root moved under another object meanwhile goes (or stays) with its new root.
            if (!root || root->mParent || (root->mPersistent && !persistentToo)) continue;
            MarkDestroyed(*root);
            any = true;
        }
        if (!any) return;
    }
    Log::Error("Scene \"" + mName + "\": scripts kept creating objects while it was unloaded");
}

void Scene::UnloadNonPersistent() {
    DestroyRoots(false);
    for (const ObjectRef& ref : RootRefs(mTemplates)) {
        if (SceneObject* tmpl = ref.Get()) MarkDestroyed(*tmpl);
    }
    FlushDestroyed();
}

void Scene::DestroyEverything() {
    DestroyRoots(true);
    UnloadNonPersistent();
    // Runs last, so that anything scheduled by callbacks during the unloading is cleared as well.
    mTasks.StopEverything();
    mDelayed.Clear();
}

}  // namespace vr360
