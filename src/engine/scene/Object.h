#pragma once
// References between scene objects. `Ref<T>` is the weak reference that code keeps between calls
// (never a raw pointer) to an `Object` (engine/ObjectId.h): it resolves through the object
// database each time it is used, so it reports none once the object is destroyed.
//
// Threads: main thread only. Objects are owned by their scene (objects) or by their scene object
// (components); the database owns nothing.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/ObjectId.h"

namespace vr360 {

// Weak reference to an object of type T; reports none once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : mId(object ? object->GetId() : kNoObject) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : mId(other.GetId()) {}

    // T may also be an interface that components mix in (it then needs GetId()).
    T* Get() const {
        Object* object = ObjectDB::Lookup(mId);
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(object);
        } else {
            return dynamic_cast<T*>(object);
        }
    }
    T* operator->() const {
        T* object = Get();
        assert(object && "dereferenced a reference to a destroyed object");
        return object;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    ObjectId GetId() const { return mId; }
    void Reset() { mId = kNoObject; }

    // Used by template cloning to point a copied reference at the copied object.
    void RebindId(ObjectId id) { mId = id; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.mId == b.mId; }

private:
    ObjectId mId = kNoObject;
};

class SceneObject;
using ObjectRef = Ref<SceneObject>;
template <class T>
using ComponentRef = Ref<T>;

// Walks the references a component holds. Every component class lists its references once, in
// `Component::VisitRefs`, by calling the visitor on each `Ref` field (or vector of them); that one
// list serves both the remapping of an instantiated template and the debug check after it.
// A visitor may rebind the reference it is handed.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    template <class T>
    void operator()(Ref<T>& ref) {
        ObjectId id = ref.GetId();
        Visit(id);
        if (id != ref.GetId()) ref.RebindId(id);
    }
    template <class T>
    void operator()(std::vector<Ref<T>>& refs) {
        for (auto& ref : refs) (*this)(ref);
    }

protected:
    // `id` is the reference's target; assign to it to point the reference elsewhere.
    virtual void Visit(ObjectId& id) = 0;
};

// Maps ids inside a cloned template to the ids of their copies; references that point outside
// the template are kept as they are.
class RefRemap : public RefVisitor {
public:
    void Add(ObjectId from, ObjectId to) { mMap[from] = to; }
    bool Contains(ObjectId from) const { return mMap.count(from) > 0; }

protected:
    void Visit(ObjectId& id) override {
        auto it = mMap.find(id);
        if (it != mMap.end()) id = it->second;
    }

private:
    std::unordered_map<ObjectId, ObjectId> mMap;
};

}  // namespace vr360
