#pragma once
// Engine: the context that runs the app's frames. It owns the scene (which owns the clock,
// the frame-task scheduler and the delayed calls), the scene manager, input, the settings store
// and reachability.
//
// One frame (RunFrame):
//   clock → input hooks (platform events, scripted input) → posted work → pending scene load
//   (build, creation steps, start steps) → start steps of newly woken components → per-frame steps →
//   frame tasks → delayed calls → late hooks (gaze, radial timer, fades) → render hooks →
//   end-of-frame destruction.
// The render and gaze layers plug into the hooks; without them the loop runs headless.
//
// Exactly one Engine is current at a time (the one constructed last and still alive). Scripts
// reach their scene, its clock, tasks and delayed calls through their own objects; only what
// belongs to the app as a whole (input, scene loads, settings, reachability, quitting, and the
// modules' per-engine state below) is reached through Engine::Current(). The engine keeps the
// log lines of its run (LogHistory, read by Log::History and Log::Contains). Tests construct one per
// test; two engines made one after the other share nothing.
//
// Per-engine state (Owned<T>): every module that keeps state for the app's whole run (the HTTP
// backend, the job runner, head tracking, the display layer, the fonts, a service's settings)
// keeps it in an object the engine owns, made on first use and destroyed with the engine: after
// its scene (whose objects cancel what they started), in reverse order of making. Engine.cpp
// knows none of these types, so a module above the engine (and the app) hangs its state here
// without the engine depending on it. The backends that differ between platforms are among
// them, each behind its interface (see DESIGN's "Platforms"): which implementation a program
// gets is chosen when it is linked.
//
// Threads: main thread only. Other threads never touch the engine; see DESIGN's rules on
// handing results to the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/storage/Reachability.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/MainThreadQueue.h"

namespace vr360 {

struct EngineOptions {
    bool fixedStep = false;
    // The persistent data directory; empty: keep settings in memory only.
    std::filesystem::path dataDirectory;
    bool offline = false;
};

enum class FramePhase { Input, Late, Render };

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    Scene& GetScene() { return *mScene; }
    SceneManager& Scenes() { return mScenes; }
    // The scene's, for code outside the scene.
    TaskScheduler& Tasks() { return mScene->Tasks(); }
    DelayedCalls& Delayed() { return mScene->Delayed(); }
    Clock& GetClock() { return mScene->GetClock(); }
    Input& GetInput() { return mInput; }
    Settings& GetSettings() { return mSettings; }
    Reachability& GetReachability() { return mReachability; }
    const std::filesystem::path& DataDirectory() const { return mOptions.dataDirectory; }

    // Hooks run in their phase of every frame, in the order added.
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    void RunFrame();

    // The one way a worker thread hands work to the main thread (any thread may call it): `fn`
    // runs at the start of the next frame, before the scene load and the per-frame steps.
    void Post(std::function<void()> fn) { mPosted->Post(std::move(fn)); }
    // For workers that may outlive the engine: posts through a weak reference.
    MainThreadQueue::PostFunction Poster() { return mPosted->Poster(); }

    // For a frame loop that waits for input between frames (an interactive window): how long
    // the app may wait before its next frame, in seconds (0: at once), or none when nothing but
    // an event (input, a resize, posted work, which wakes the loop through the wake hook) can
    // change what it shows. A frame is due at once while work is posted, a scene load waits, a
    // frame task runs, input is held (Input::NeedsNextFrame) or something asked for it during
    // the last frame (RequestFrame); else the next delayed call decides, at most
    // Clock::kMaxRealStepSeconds away (the clock steps no further in one frame).
    std::optional<double> IdleSeconds();
    // An animating component's word, in its per-frame step, that it needs the next frame too
    // (a timer that shows nothing between its steps, a movie playing).
    void RequestFrame() { mFrameRequested = true; }
    // Called by whichever thread posts work, after it is queued (see MainThreadQueue); the
    // interactive loop wakes from its wait with it. Main thread; nullptr removes it.
    void SetWakeHook(std::function<void()> wake) { mPosted->SetWakeHook(std::move(wake)); }

    void RequestQuit() { mQuitRequested = true; }
    bool IsQuitRequested() const { return mQuitRequested; }

    // This engine's object of type T (see the top of this file), made on first use as T(*this)
    // when T has that constructor, else T(). Main thread only; the reference is valid until the
    // engine is destroyed. Asking for a T while the engine's owned objects are being destroyed
    // is a programmer error.
    template <class T>
    T& Owned() {
        const void* key = &OwnedKey<T>::kTag;
        for (auto& entry : mOwned)
            if (entry.key == key) return *static_cast<T*>(entry.object.get());
        T* object = nullptr;
        if constexpr (std::is_constructible_v<T, Engine&>) {
            object = new T(*this);
        } else {
            object = new T();
        }
        AddOwned(key, OwnedPtr(object, [](void* p) { delete static_cast<T*>(p); }));
        return *object;
    }
    // The object if it was made, else none (for code that only tidies up).
    template <class T>
    T* FindOwned() {
        for (auto& entry : mOwned)
            if (entry.key == &OwnedKey<T>::kTag) return static_cast<T*>(entry.object.get());
        return nullptr;
    }

private:
    template <class T>
    struct OwnedKey {
        static constexpr char kTag = 0;
    };
    using OwnedPtr = std::unique_ptr<void, void (*)(void*)>;
    struct OwnedEntry {
        const void* key;
        OwnedPtr object;
    };
    void AddOwned(const void* key, OwnedPtr object);

    struct Hook {
        int id;
        FramePhase phase;
        std::function<void()> run;
    };
    void RunHooks(FramePhase phase);

    // First made and last to go: the run's log lines, its own end's included.
    LogHistory mLogHistory;
    EngineOptions mOptions;
    Engine* mPrevious = nullptr;
    Input mInput;
    Settings mSettings;
    Reachability mReachability;
    SceneManager mScenes;
    std::unique_ptr<Scene> mScene;
    std::shared_ptr<MainThreadQueue> mPosted = std::make_shared<MainThreadQueue>();
    std::vector<Hook> mHooks;
    int mNextHookId = 1;
    bool mQuitRequested = false;
    bool mFrameRequested = false;  // during the frame last run
    std::vector<OwnedEntry> mOwned;
    bool mDestroyingOwned = false;
};

// An engine's backend of one platform interface (see engine/Platform.h): made by the platform's
// `Make` on first use, destroyed with the engine.
template <class Interface, std::unique_ptr<Interface> (*Make)()>
Interface& OwnedBackend(Engine& engine) {
    struct Slot {
        std::unique_ptr<Interface> backend = Make();
    };
    return *engine.Owned<Slot>().backend;
}

}  // namespace vr360
