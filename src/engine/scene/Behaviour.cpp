#include "engine/scene/Behaviour.h"

#include "engine/Engine.h"

namespace vr360 {

TaskHandle Behaviour::StartTask(std::string name, Task task) {
    return Engine::Current().Tasks().Start(GetId(), std::move(name), std::move(task));
}

void Behaviour::StopTask(const std::string& name) { Engine::Current().Tasks().Stop(GetId(), name); }
void Behaviour::StopTask(TaskHandle handle) { Engine::Current().Tasks().Stop(handle); }
void Behaviour::StopAllTasks() { Engine::Current().Tasks().StopAll(GetId()); }
bool Behaviour::IsTaskRunning(TaskHandle handle) const { return Engine::Current().Tasks().IsRunning(handle); }
std::size_t Behaviour::RunningTaskCount(const std::string& name) const {
    return Engine::Current().Tasks().Count(GetId(), name);
}

void Behaviour::Invoke(std::string name, float seconds, std::function<void()> call) {
    Engine& engine = Engine::Current();
    engine.Delayed().Schedule(GetId(), std::move(name), engine.GetClock().Time() + seconds, std::move(call));
}

void Behaviour::CancelInvoke(const std::string& name) { Engine::Current().Delayed().Cancel(GetId(), name); }
void Behaviour::CancelAllInvokes() { Engine::Current().Delayed().CancelAll(GetId()); }
bool Behaviour::IsInvoking(const std::string& name) const {
    return Engine::Current().Delayed().IsPending(GetId(), name);
}

void Behaviour::OnLifecycleStop(bool destroyed) {
    if (!Engine::HasCurrent()) return;
    StopAllTasks();
    if (destroyed) CancelAllInvokes();
}

}  // namespace vr360
