/*
 * Keeps started coroutines in heap entries and advances them from Step. Start files an entry and
 * runs its first step at once; after that, Step asks IsReady and calls Resume, which continues the
 * coroutine and destroys its frame once it has finished, thrown or been stopped. Stopping only
 * marks an entry dead, and its removal waits until no walk is under way, so the list being walked
 * keeps its shape. Tasks started during a walk wait in mJoining.
 */
#include "engine/tasks/TaskScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"

namespace vr360 {
namespace {

std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}

}  // namespace

// Lives on the heap because the promise keeps a pointer to `state`; that address must hold while
// the vectors grow.
struct TaskScheduler::Entry {
    std::uint64_t id = 0;
    ObjectId owner = kNoObject;
    std::string name;
    Task::Handle root;
    TaskState state;
    bool running = false;
    bool dead = false;

    void DestroyFrame() {
        // Destroying the root also frees the tasks it is awaiting, since each child Task sits in
        // its parent's frame.
        if (root) root.destroy();
        root = {};
        dead = true;
    }
};

TaskScheduler::TaskScheduler(const Clock& clock) : mClock(clock) {}
TaskScheduler::~TaskScheduler() { StopEverything(); }

TaskHandle TaskScheduler::Start(ObjectId owner, std::string name, Task task) {
    // A dead owner's task would resume into freed memory once the owner's frame is over.
    if (!ObjectDB::Lookup(owner)) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = mNextId++;
    entry->owner = owner;
    entry->name = std::move(name);
    entry->root = task.Release();
    TaskHandle handle{entry->id};
    if (!entry->root) return handle;
    entry->root.promise().state = &entry->state;
    entry->state.clock = &mClock;
    entry->state.current = entry->root;

    Entry& ref = *entry;
    (mWalking ? mJoining : mEntries).push_back(std::move(entry));
    // Filed before it runs, so the task can be found and stopped from within its own first step.
    Resume(ref);
    return handle;
}

void TaskScheduler::Resume(Entry& entry) {
    entry.running = true;
    entry.state.wait = TaskWait{};
    // Continues the innermost awaited task, not the root; `current` moves as children start and
    // end.
    entry.state.current.resume();
    entry.running = false;
    if (entry.state.error) Fail(entry);
    // `dead` is tested first because Fail may have cleared the root, and done() needs a real
    // handle.
    if (entry.dead || entry.root.done()) entry.DestroyFrame();
}

void TaskScheduler::Fail(Entry& entry) {
    Log::Error("Frame task \"" + (entry.name.empty() ? std::string("(unnamed)") : entry.name) +
               "\" threw and was stopped: " + Describe(entry.state.error));
    entry.state.error = nullptr;
    StopEntry(entry);
}

void TaskScheduler::StopEntry(Entry& entry) {
    // A coroutine may be destroyed only while suspended, so one that is on the stack is just
    // flagged and Resume destroys it.
    if (entry.running) {
        entry.dead = true;  // destroyed when its step returns
    } else if (!entry.dead) {
        entry.DestroyFrame();
    }
}


void TaskScheduler::Stop(ObjectId owner, const std::string& name) {
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) {
            if (entry->owner == owner && entry->name == name) StopEntry(*entry);
        }
    }
}

// Ids start at 1, so an empty handle matches nothing.
void TaskScheduler::Stop(TaskHandle handle) {
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) {
            if (entry->id == handle.id) StopEntry(*entry);
        }
    }
}

void TaskScheduler::StopAll(ObjectId owner) {
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) {
            if (entry->owner == owner) StopEntry(*entry);
        }
    }
}

void TaskScheduler::StopEverything() {
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) StopEntry(*entry);
    }
    if (!mWalking) {
        // An entry whose step is on the stack stays, because Resume still uses it after the step
        // returns.
        std::erase_if(mEntries, [](const auto& e) { return e->dead && !e->running; });
        std::erase_if(mJoining, [](const auto& e) { return e->dead && !e->running; });
    }
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) {
            if (entry->id == handle.id) return !entry->dead;
        }
    }
    return false;
}

std::size_t TaskScheduler::Count(ObjectId owner, const std::string& name) const {
    std::size_t n = 0;
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) {
            if (!entry->dead && entry->owner == owner && (name.empty() || entry->name == name)) ++n;
        }
    }
    return n;
}

std::size_t TaskScheduler::Count() const {
    std::size_t n = 0;
    for (auto* list : {&mEntries, &mJoining}) {
        for (auto& entry : *list) n += entry->dead ? 0 : 1;
    }
    return n;
}

bool TaskScheduler::IsReady(const Entry& entry) const {
    const TaskWait& wait = entry.state.wait;
    // A wait begun in frame 7 is first looked at in frame 8, even for Seconds{0}.
    if (mClock.FrameCount() <= wait.suspendedFrame) return false;
    switch (wait.kind) {
        case TaskWait::Kind::None:
        case TaskWait::Kind::NextFrame: return true;
        // Seconds{0.1f} is about 0.1000000015 as a double, so without the margin a wait begun at 0
        // would miss a clock at 0.1.
        case TaskWait::Kind::Seconds: return mClock.Time() + 1e-6 >= wait.resumeAtSeconds;  // waits are floats
        case TaskWait::Kind::Until: return !wait.predicate || wait.predicate();
    }
    return true;
}

void TaskScheduler::Step() {
    mWalking = true;
    const std::size_t count = mEntries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *mEntries[i];
        if (entry.dead) continue;
        if (!ObjectDB::Lookup(entry.owner)) {
            StopEntry(entry);
            continue;
        }
        bool ready = false;
        try {
            ready = IsReady(entry);  // runs an Until predicate, which is task code too
        } catch (...) {
            entry.state.error = std::current_exception();
        }
        if (entry.state.error && !entry.dead) {
            Fail(entry);
            continue;
        }
        if (!ready) continue;
        // The predicate may have stopped the task or destroyed its owner.
        if (entry.dead) continue;
        if (!ObjectDB::Lookup(entry.owner)) {
            StopEntry(entry);
            continue;
        }
        Resume(entry);
    }
    mWalking = false;
    std::erase_if(mEntries, [](const auto& e) { return e->dead; });
    std::erase_if(mJoining, [](const auto& e) { return e->dead; });
    // Appended after the walk, so new tasks run behind older ones and are next resumed by a later
    // Step.
    for (auto& entry : mJoining) mEntries.push_back(std::move(entry));
    mJoining.clear();
}

}  // namespace vr360
