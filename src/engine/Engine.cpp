#include "engine/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/input/AppShell.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/StorageBackend.h"

namespace vr360 {
namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(EngineOptions options)
    : mOptions(std::move(options)), mPrevious(gCurrent), mScene(std::make_unique<Scene>(mOptions.fixedStep)) {
    gCurrent = this;
    mReachability.SetOffline(mOptions.offline);
    if (!mOptions.dataDirectory.empty()) {
        DataDirectory::Ensure(mOptions.dataDirectory);
        mSettings.SetFile(mOptions.dataDirectory / "settings.json");
        mSettings.SetAfterSave([this] { Storage(*this).Persist("settings"); });
        mSettings.Load();
    }
}

Engine::~Engine() {
    // Every object goes while this engine is still current, so scripts' OnDestroy can use it.
    gCurrent = this;
    mPosted->Close();
    mScene->DestroyEverything();
    mScene.reset();
    // Then the modules' state, the last made first (a later one may use an earlier one).
    mDestroyingOwned = true;
    while (!mOwned.empty()) {
        OwnedPtr last = std::move(mOwned.back().object);
        mOwned.pop_back();
        last.reset();
    }
    gCurrent = mPrevious;
}

Engine& Engine::Current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }

void Engine::AddOwned(const void* key, OwnedPtr object) {
    assert(!mDestroyingOwned && "a module's state was asked for while the engine is being destroyed");
    mOwned.push_back(OwnedEntry{key, std::move(object)});
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    const int id = mNextHookId++;
    mHooks.push_back(Hook{id, phase, std::move(hook)});
    return id;
}

void Engine::RemoveFrameHook(int id) {
    std::erase_if(mHooks, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(FramePhase phase) {
    // Copied: a hook may add or remove hooks.
    std::vector<std::function<void()>> run;
    for (const Hook& h : mHooks) {
        if (h.phase == phase) run.push_back(h.run);
    }
    for (auto& hook : run) hook();
}

std::optional<double> Engine::IdleSeconds() {
    if (mFrameRequested || mPosted->PendingCount() > 0 || mScenes.HasPendingLoad() || mScene->Tasks().Count() > 0 ||
        mInput.NeedsNextFrame()) {
        return 0.0;
    }
    const std::optional<double> due = mScene->Delayed().NextDueSeconds();
    if (!due) return std::nullopt;
    return std::clamp(*due - mScene->GetClock().Time(), 0.0, Clock::kMaxRealStepSeconds);
}

void Engine::RunFrame() {
    mFrameRequested = false;
    mScene->GetClock().Advance();
    RunHooks(FramePhase::Input);
    // A back press already down when a scene loads belongs to the scene it left.
    const std::size_t loadsBefore = mScenes.LoadCount();
    mPosted->Drain();
    mScenes.ApplyPending(*mScene);
    if (mScenes.LoadCount() != loadsBefore) {
        mInput.OnSceneLoaded();
        Shell(*this).SceneLoaded(mScenes.CurrentName());
    }
    mScene->RunStarts();
    mScene->RunUpdates();
    mScene->RunTasks();
    mScene->RunDelayedCalls();
    // What this frame's steps created starts before it is drawn: a new card wraps its texts
    // (on Start) before anyone sees them unwrapped. Its first per-frame step is still the next
    // frame's.
    mScene->RunStarts();
    RunHooks(FramePhase::Late);
    RunHooks(FramePhase::Render);
    mScene->FlushDestroyed();
    mInput.EndFrame();
}

}  // namespace vr360
