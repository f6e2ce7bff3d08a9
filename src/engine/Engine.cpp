#include "engine/Engine.h"

#include <cassert>

#include "engine/storage/DataDirectory.h"

namespace vr360 {
namespace {
Engine* gCurrent = nullptr;
}

Engine::Engine(EngineOptions options)
    : mOptions(std::move(options)), mPrevious(gCurrent), mClock(mOptions.fixedStep), mScene(std::make_unique<Scene>()) {
    gCurrent = this;
    mTasks.SetClock(0, 0.0);
    mReachability.SetOffline(mOptions.offline);
    if (!mOptions.dataDirectory.empty()) {
        DataDirectory::Ensure(mOptions.dataDirectory);
        mSettings.SetFile(mOptions.dataDirectory / "settings.json");
        mSettings.Load();
    }
}

Engine::~Engine() {
    // Every object goes while this engine is still current, so scripts' OnDestroy can use it.
    gCurrent = this;
    mPosted->Close();
    for (const auto& root : mScene->Roots()) root->Destroy();
    mScene->UnloadNonPersistent();
    mTasks.StopEverything();
    mDelayed.Clear();
    mScene.reset();
    gCurrent = mPrevious;
    if (mPrevious) mPrevious->mTasks.SetClock(mPrevious->mClock.FrameCount(), mPrevious->mClock.Time());
}

Engine& Engine::Current() {
    assert(gCurrent && "no engine is running");
    return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }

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

void Engine::RunFrame() {
    mClock.Advance();
    mTasks.SetClock(mClock.FrameCount(), mClock.Time());
    RunHooks(FramePhase::Input);
    mPosted->Drain();
    mScenes.ApplyPending(*mScene);
    mScene->RunStarts();
    mScene->RunUpdates();
    mTasks.Step(mClock.FrameCount(), mClock.Time());
    mDelayed.Step(mClock.Time());
    RunHooks(FramePhase::Late);
    RunHooks(FramePhase::Render);
    mScene->FlushDestroyed();
    mInput.EndFrame();
}

}  // namespace vr360
