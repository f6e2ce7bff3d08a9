/*
 * Gives each Object an id and resolves ids back to pointers, so whoever holds an id can find out
 * that its object is gone. Slots are reused; the generation, raised at each retirement, tells ids
 * of a slot's earlier occupant from those of the present one. Object registers itself on
 * construction and retires on destruction. The table takes no lock.
 */
#include "engine/ObjectId.h"

#include <vector>

namespace vr360 {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

struct Database {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so id 0 is "no object"
    std::vector<std::uint32_t> freeSlots;
    std::size_t live = 0;
};

Database& Db() {
    static Database db;
    return db;
}

ObjectId MakeId(std::uint32_t index, std::uint32_t generation) {
    // The generation fills the upper 32 bits and the slot index the lower: index 5 at generation 2
    // gives 0x200000005.
    return (static_cast<ObjectId>(generation) << 32) | index;
}

}  // namespace

ObjectId ObjectDB::Register(Object* object) {
    Database& db = Db();
    std::uint32_t index;
    if (!db.freeSlots.empty()) {
        index = db.freeSlots.back();
        db.freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(db.slots.size());
        db.slots.push_back(Slot{});
    }
    db.slots[index].object = object;
    ++db.live;
    return MakeId(index, db.slots[index].generation);
}

void ObjectDB::Retire(ObjectId id) {
    Database& db = Db();
    auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    auto generation = static_cast<std::uint32_t>(id >> 32);
    if (index == 0 || index >= db.slots.size()) return;
    Slot& slot = db.slots[index];
    // A repeated retirement ends here, so Retire() followed by the destructor is harmless even if
    // another object took the slot in between.
    if (slot.generation != generation || !slot.object) return;
    slot.object = nullptr;
    ++slot.generation;
    db.freeSlots.push_back(index);
    --db.live;
}

Object* ObjectDB::Lookup(ObjectId id) {
    Database& db = Db();
    auto index = static_cast<std::uint32_t>(id & 0xffffffffu);
    auto generation = static_cast<std::uint32_t>(id >> 32);
    if (index == 0 || index >= db.slots.size()) return nullptr;
    const Slot& slot = db.slots[index];
    return slot.generation == generation ? slot.object : nullptr;
}

std::size_t ObjectDB::LiveCount() { return Db().live; }

Object::Object() : mId(ObjectDB::Register(this)) {}
// A copy registers under its own id; the source keeps its own.
Object::Object(const Object&) : mId(ObjectDB::Register(this)) {}
Object::~Object() { ObjectDB::Retire(mId); }

bool Object::IsAlive() const { return ObjectDB::Lookup(mId) == this; }
void Object::Retire() { ObjectDB::Retire(mId); }

}  // namespace vr360
