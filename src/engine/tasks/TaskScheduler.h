#pragma once
// TaskScheduler: files started frame tasks under their owner and name and resumes each one
// once per frame when what it waits for has come (see Task.h for the rules).
//
// Owners: a task runs only while its owner resolves. Starting a task for an owner that is
// already gone (destroyed, or being destroyed) is refused with an empty handle, and the frame
// step stops any task whose owner no longer resolves, so a task never resumes into a freed
// object. A task that throws is logged with its name and stopped.
//
// Threads: main thread only. The scheduler owns every started coroutine frame; the clock it
// measures waits against belongs to its scene and outlives it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ObjectId.h"
#include "engine/tasks/Clock.h"
#include "engine/tasks/Task.h"

namespace vr360 {

class TaskScheduler {
public:
    explicit TaskScheduler(const Clock& clock);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task's first step at once; returns a handle even when that step ends it, and an
    // empty handle (nothing started, the task's frame destroyed) when `owner` is not alive.
    TaskHandle Start(ObjectId owner, std::string name, Task task);
    void Stop(ObjectId owner, const std::string& name);
    void Stop(TaskHandle handle);
    void StopAll(ObjectId owner);
    void StopEverything();

    bool IsRunning(TaskHandle handle) const;
    // Running tasks of `owner` with `name` (any name when `name` is empty).
    std::size_t Count(ObjectId owner, const std::string& name = {}) const;
    std::size_t Count() const;

    // The frame-task step: resumes every task whose wait is over, at the clock's current time.
    void Step();

private:
    struct Entry;
    void Resume(Entry& entry);
    void StopEntry(Entry& entry);
    // Logs what the task threw and stops it.
    void Fail(Entry& entry);
    bool IsReady(const Entry& entry) const;

    const Clock& mClock;
    std::vector<std::unique_ptr<Entry>> mEntries;
    std::vector<std::unique_ptr<Entry>> mJoining;  // started while the list was being walked
    std::uint64_t mNextId = 1;
    bool mWalking = false;
};

}  // namespace vr360
