#pragma once
// Object identity, below the scene layer and the frame tasks (which file their work under the id
// of its owner and drop it once the owner is gone).
//
// Every scene object and component is an `Object` with an `ObjectId`: a slot index and a
// generation. The object database maps ids to live objects; once an object is destroyed its
// slot's generation moves on, so every id that named it resolves to none from then on, even if
// the slot is reused. scene/Object.h builds the weak references on it.
//
// Threads: main thread only. Objects are owned by their scene (objects) or by their scene object
// (components); the database owns nothing.

#include <cstddef>
#include <cstdint>

namespace vr360 {

using ObjectId = std::uint64_t;
inline constexpr ObjectId kNoObject = 0;

class Object {
public:
    Object();
    // A copy is a new object with an id of its own (templates are cloned this way).
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId GetId() const { return mId; }
    // False from the moment the object is destroyed (destruction of memory is deferred).
    bool IsAlive() const;

protected:
    // Marks the object as gone: refs to it resolve to none from now on.
    void Retire();

private:
    friend class ObjectDB;
    ObjectId mId = kNoObject;
};

class ObjectDB {
public:
    static ObjectId Register(Object* object);
    static void Retire(ObjectId id);
    static Object* Lookup(ObjectId id);
    static std::size_t LiveCount();
};

}  // namespace vr360
