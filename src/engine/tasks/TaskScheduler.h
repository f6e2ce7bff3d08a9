#pragma once
// TaskScheduler: files started frame tasks under their owner and name and resumes each one
// once per frame when what it waits for has come (see Task.h for the rules).
//
// Threads: main thread only. The scheduler owns every started coroutine frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/tasks/Task.h"

namespace vr360 {

class TaskScheduler {
public:
    TaskScheduler();
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task's first step at once; returns a handle even when that step ends it.
    TaskHandle Start(ObjectId owner, std::string name, Task task);
    void Stop(ObjectId owner, const std::string& name);
    void Stop(TaskHandle handle);
    void StopAll(ObjectId owner);
    void StopEverything();

    bool IsRunning(TaskHandle handle) const;
    // Running tasks of `owner` with `name` (any name when `name` is empty).
    std::size_t Count(ObjectId owner, const std::string& name = {}) const;
    std::size_t Count() const;

    // The frame-task step: resumes every task whose wait is over.
    void Step(std::uint64_t frame, double nowSeconds);

    // The clock that waits are measured against (last values given to SetClock or Step).
    void SetClock(std::uint64_t frame, double nowSeconds);
    static std::uint64_t CurrentFrame();
    static double CurrentTime();

private:
    struct Entry;
    void Resume(Entry& entry);
    void StopEntry(Entry& entry);
    bool IsReady(const Entry& entry) const;

    std::vector<std::unique_ptr<Entry>> mEntries;
    std::vector<std::unique_ptr<Entry>> mJoining;  // started while the list was being walked
    std::uint64_t mNextId = 1;
    bool mWalking = false;
};

}  // namespace vr360
