/*
 * Passes task and delayed-call requests on to the scene the behaviour is attached to, filing them
 * under the behaviour's object id, so nothing about them is stored here. The scene is looked up on
 * each call; without one, requests do nothing and queries answer false, zero or an empty handle.
 */
#include "engine/scene/Behaviour.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

TaskHandle Behaviour::StartTask(std::string name, Task task) {
    Scene* scene = GetScene();
    if (!scene) return {};
    return scene->Tasks().Start(GetId(), std::move(name), std::move(task));
}

void Behaviour::StopTask(const std::string& name) {
    if (Scene* scene = GetScene()) scene->Tasks().Stop(GetId(), name);
}
// The handle alone selects the task: unlike the lookup by name, no owner id is passed along.
void Behaviour::StopTask(TaskHandle handle) {
    if (Scene* scene = GetScene()) scene->Tasks().Stop(handle);
}
void Behaviour::StopAllTasks() {
    if (Scene* scene = GetScene()) scene->Tasks().StopAll(GetId());
}
bool Behaviour::IsTaskRunning(TaskHandle handle) const {
    Scene* scene = GetScene();
    return scene && scene->Tasks().IsRunning(handle);
}
std::size_t Behaviour::RunningTaskCount(const std::string& name) const {
    Scene* scene = GetScene();
    return scene ? scene->Tasks().Count(GetId(), name) : 0;
}

void Behaviour::Invoke(std::string name, float seconds, std::function<void()> call) {
    Scene* scene = GetScene();
    if (!scene || !IsAlive()) return;  // a dead owner's call would never run
    // The due time is absolute: with the clock at 10 and seconds at 2.5, the call is filed for
    // 12.5.
    scene->Delayed().Schedule(GetId(), std::move(name), scene->GetClock().Time() + seconds, std::move(call));
}

void Behaviour::CancelInvoke(const std::string& name) {
    if (Scene* scene = GetScene()) scene->Delayed().Cancel(GetId(), name);
}
void Behaviour::CancelAllInvokes() {
    if (Scene* scene = GetScene()) scene->Delayed().CancelAll(GetId());
}
bool Behaviour::IsInvoking(const std::string& name) const {
    Scene* scene = GetScene();
    return scene && scene->Delayed().IsPending(GetId(), name);
}

void Behaviour::OnLifecycleStop(bool destroyed) {
    StopAllTasks();
    if (destroyed) CancelAllInvokes();
}

}  // namespace vr360
