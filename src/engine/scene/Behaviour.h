#pragma once
// Behaviour: a component with a script's abilities: frame tasks and delayed calls filed under
// it. Both end when the behaviour is destroyed (with its object, or by a scene load); frame
// tasks also end when its object leaves the active hierarchy, as the platform's do.
//
// Both live in the behaviour's scene (Scene::Tasks, Scene::Delayed), on the scene's clock. A
// behaviour that is already destroyed starts nothing: StartTask returns an empty handle.
//
// Threads: main thread only.

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/tasks/Task.h"

namespace vr360 {

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other) {}

    // Frame tasks (see Task.h). The first step runs before StartTask returns.
    TaskHandle StartTask(std::string name, Task task);
    TaskHandle StartTask(Task task) { return StartTask(std::string(), std::move(task)); }
    void StopTask(const std::string& name);
    void StopTask(TaskHandle handle);
    void StopAllTasks();
    bool IsTaskRunning(TaskHandle handle) const;
    std::size_t RunningTaskCount(const std::string& name = {}) const;

    // Delayed calls by name: `call` runs `seconds` of app time from now.
    void Invoke(std::string name, float seconds, std::function<void()> call);
    void CancelInvoke(const std::string& name);
    void CancelAllInvokes();
    bool IsInvoking(const std::string& name) const;

protected:
    void OnLifecycleStop(bool destroyed) override;
};

}  // namespace vr360
