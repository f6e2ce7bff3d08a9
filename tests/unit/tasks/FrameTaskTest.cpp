/*
 * Tests frame tasks, which are coroutines that belong to an owner and are resumed by the engine's
 * frame step, along with delayed calls. Tasks leave their traces in a journal of strings or in
 * counters, and a Sentinel inside the coroutine counts destroyed frames, which tells a stopped
 * task from one that is merely waiting. Tests move time forward with RunFrames, so the number of
 * resumes can be checked exactly. Journal, counters and flags are reached through pointers and
 * must outlive the tasks that use them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <stdexcept>

#include "engine/Log.h"
#include "engine/scene/Behaviour.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// A behaviour whose tasks write what they do into a shared journal.
class Worker : public Behaviour {
    VR360_CLONEABLE(Worker)
public:
    std::vector<std::string>* journal = nullptr;

    // `name` is taken by value because a coroutine copies its parameters into its frame; a
    // reference to the caller's temporary would dangle after the first suspension.
    Task Steps(std::string name, int steps) {
        for (int i = 0; i < steps; ++i) {
            journal->push_back(name + std::to_string(i));
            co_await NextFrame{};
        }
        journal->push_back(name + "-end");
    }
    Task Wait(float seconds) {
        journal->push_back("wait-begin");
        co_await Seconds{seconds};
        journal->push_back("wait-end");
    }
    Task WaitFor(const bool* flag) {
        // The lambda holds the pointer, not the value, so every check sees the caller's current
        // flag.
        co_await Until{[flag] { return *flag; }};
        journal->push_back("flag-seen");
    }
    Task Child() {
        journal->push_back("child-a");
        co_await NextFrame{};
        journal->push_back("child-b");
    }
    Task Parent() {
        journal->push_back("parent-a");
        co_await Child();
        journal->push_back("parent-b");
    }
    Task StopsItself() {
        journal->push_back("self-a");
        // The coroutine is still executing here, so its frame cannot be destroyed yet; it runs on
        // to the next co_await and must not be resumed from there.
        StopTask("self");
        co_await NextFrame{};
        journal->push_back("self-b");
    }
};

// Starts a task that reads its own fields every frame, from its OnDestroy when asked: a task
// that outlived it would read freed memory.
class LateStarter : public Behaviour {
    VR360_CLONEABLE(LateStarter)
public:
    bool startInOnDestroy = false;
    int* reads = nullptr;
    TaskHandle* lateHandle = nullptr;  // outlives the behaviour

    Task ReadFields() {
        while (true) {
            co_await NextFrame{};
            *reads += mValue;
        }
    }
    void OnDestroy() override {
        // The handle goes out through a pointer because the behaviour's own fields are about to
        // disappear.
        if (startInOnDestroy) *lateHandle = StartTask("late", ReadFields());
    }

private:
    int mValue = 1;
};

// Tracks its own destruction through a local in the coroutine frame.
struct Sentinel {
    int* destroyed;
    ~Sentinel() { ++*destroyed; }
};

class FrameTasks : public test::EngineTest {
protected:
    Worker* MakeWorker(const std::string& name = "Worker") {
        SceneObject* object = S().CreateObject(name);
        Worker* worker = object->AddComponent<Worker>();
        // Set before any task starts, as a task's first step may already write to the journal.
        worker->journal = &journal;
        return worker;
    }
    std::vector<std::string> journal;
};

// Never ends by itself, so `destroyed` rises only when someone stops it. The first step does not
// touch `resumed`, which therefore counts frames alone.
Task HoldSentinel(int* destroyed, int* resumed) {
    Sentinel sentinel{destroyed};
    while (true) {
        co_await NextFrame{};
        ++*resumed;
    }
}

TEST_F(FrameTasks, FirstStepRunsAtOnceThenOneStepPerFrame) {
    Worker* w = MakeWorker();
    // "a0" is written inside StartTask, "a1" in the first frame, and the second frame leaves the
    // loop and writes "a-end".
    w->StartTask("a", w->Steps("a", 2));
    EXPECT_EQ(journal, (std::vector<std::string>{"a0"}));
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a0", "a1"}));
    RunFrames(1);
    EXPECT_EQ(journal.back(), "a-end");
    EXPECT_EQ(w->RunningTaskCount(), 0u);
}

TEST_F(FrameTasks, SecondsWaitOnAppTime) {
    Worker* w = MakeWorker();
    w->StartTask(w->Wait(1.0f));
    // 59 frames of 1/60 s come to about 0.983 s, just short of the wait.
    RunFrames(59);
    EXPECT_EQ(journal.back(), "wait-begin");
    RunFrames(1);  // 60 frames at 1/60 s
    EXPECT_EQ(journal.back(), "wait-end");
}

TEST_F(FrameTasks, UntilIsCheckedEveryFrameAndSkippedWhenAlreadyTrue) {
    Worker* w = MakeWorker();
    bool flag = false;
    w->StartTask(w->WaitFor(&flag));
    RunFrames(3);
    EXPECT_TRUE(journal.empty());
    flag = true;
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"flag-seen"}));

    journal.clear();
    // The flag is already true, so the task passes Until within StartTask, without a frame in
    // between.
    w->StartTask(w->WaitFor(&flag));
    EXPECT_EQ(journal, (std::vector<std::string>{"flag-seen"}));
}

TEST_F(FrameTasks, StopByNameStopsEveryTaskOfThatNameAndDestroysTheFrames) {
    Worker* w = MakeWorker();
    int destroyed = 0, resumed = 0;
    w->StartTask("loop", HoldSentinel(&destroyed, &resumed));
    w->StartTask("loop", HoldSentinel(&destroyed, &resumed));
    TaskHandle other = w->StartTask("other", HoldSentinel(&destroyed, &resumed));
    RunFrames(2);
    // Three tasks, each resumed in two frames.
    EXPECT_EQ(resumed, 6);
    w->StopTask("loop");
    // The coroutine frames are destroyed inside StopTask, not at the next frame. After that only
    // "other" resumes, taking the count from 6 to 7.
    EXPECT_EQ(destroyed, 2);
    RunFrames(1);
    EXPECT_EQ(resumed, 7);
    EXPECT_TRUE(w->IsTaskRunning(other));
    w->StopTask(other);
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(w->IsTaskRunning(other));
}

TEST_F(FrameTasks, TasksDieWithTheirOwner) {
    Worker* w = MakeWorker();
    int destroyed = 0, resumed = 0;
    w->StartTask("loop", HoldSentinel(&destroyed, &resumed));
    w->GetSceneObject()->Destroy();
    // The tasks end inside Destroy(), before another frame runs.
    EXPECT_EQ(destroyed, 1);
    RunFrames(2);
    EXPECT_EQ(resumed, 0);
}

TEST_F(FrameTasks, DeactivatingTheOwnerStopsItsTasks) {
    Worker* w = MakeWorker();
    int destroyed = 0, resumed = 0;
    w->StartTask("loop", HoldSentinel(&destroyed, &resumed));
    w->GetSceneObject()->SetActive(false);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(FrameTasks, SceneLoadEndsTasksAndDelayedCalls) {
    int destroyed = 0, resumed = 0, called = 0;
    E().Scenes().Register("First", [&](Scene& scene) {
        auto* w = scene.CreateObject("Worker")->AddComponent<Worker>();
        w->journal = &journal;
    });
    E().Scenes().Register("Second", [](Scene& scene) { scene.CreateObject("Empty"); });
    LoadAndRun("First");
    // The worker was created by the scene's builder function, so the test has to look it up after
    // loading.
    auto* w = S().FindComponent<Worker>();
    ASSERT_NE(w, nullptr);
    w->StartTask("loop", HoldSentinel(&destroyed, &resumed));
    w->Invoke("Later", 0.5f, [&] { ++called; });
    LoadAndRun("Second");
    EXPECT_EQ(destroyed, 1);
    // 60 frames are one second, well past the 0.5 s at which the call would have come.
    RunFrames(60);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(E().Tasks().Count(), 0u);
    EXPECT_EQ(E().Delayed().Count(), 0u);
}

TEST_F(FrameTasks, AwaitingATaskRunsItInsideAndResumesAfterIt) {
    Worker* w = MakeWorker();
    w->StartTask(w->Parent());
    EXPECT_EQ(journal, (std::vector<std::string>{"parent-a", "child-a"}));
    RunFrames(1);
    // The child's end and the parent's next line fall in the same frame; returning from an awaited
    // task costs no extra one.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent-a", "child-a", "child-b", "parent-b"}));
}

TEST_F(FrameTasks, ATaskCanStopItselfWhileRunning) {
    Worker* w = MakeWorker();
    w->StartTask("self", w->StopsItself());
    RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"self-a"}));
    EXPECT_EQ(w->RunningTaskCount(), 0u);
}

TEST_F(FrameTasks, TaskStartedDuringTheWalkGetsItsFirstStepAtOnceAndThenNextFrame) {
    Worker* w = MakeWorker();
    // The worker is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures stay in the lambda object.
    auto starter = [](Worker* worker) -> Task {
        co_await NextFrame{};
        worker->StartTask("late", worker->Steps("late", 2));
        worker->journal->push_back("started");
    };
    w->StartTask(starter(w));
    RunFrames(1);
    // "late0" comes before "started" because the inner StartTask runs the first step before it
    // returns. "late1" is absent: a task added during the walk is not stepped again in the same
    // frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"late0", "started"}));
    RunFrames(1);
    EXPECT_EQ(journal.back(), "late1");
}

TEST_F(FrameTasks, DelayedCallsRunInScheduledOrderAndCanBeCancelledByName) {
    Worker* w = MakeWorker();
    w->Invoke("StartNavi", 0.1f, [&] { journal.push_back("start"); });
    w->Invoke("StopNavi", 0.1f, [&] { journal.push_back("stop"); });
    // Due at 0.05 s, it would have run within the five frames below (about 0.083 s), so the empty
    // journal proves the cancellation. The two calls at 0.1 s share a due time and keep the order
    // in which they were scheduled.
    w->Invoke("Dropped", 0.05f, [&] { journal.push_back("dropped"); });
    EXPECT_TRUE(w->IsInvoking("Dropped"));
    w->CancelInvoke("Dropped");
    RunFrames(5);
    EXPECT_TRUE(journal.empty());
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "stop"}));
}

// A task started on a behaviour that is already destroyed would resume after its memory is
// freed (at the end of the frame); it is refused instead.
TEST_F(FrameTasks, ATaskIsNeverStartedOnADestroyedOwner) {
    for (const bool fromOnDestroy : {false, true}) {
        SCOPED_TRACE(fromOnDestroy ? "started from OnDestroy" : "started after Destroy()");
        int reads = 0;
        auto* starter = S().CreateObject("Starter")->AddComponent<LateStarter>();
        starter->reads = &reads;
        starter->startInOnDestroy = fromOnDestroy;
        // Starts as a non-empty handle, so the check for an empty one shows that StartTask really
        // returned one.
        TaskHandle handle{12345};
        starter->lateHandle = &handle;
        starter->GetSceneObject()->Destroy();
        if (fromOnDestroy) {
            RunFrames(1);  // OnDestroy runs at the end of this frame
        } else {
            handle = starter->StartTask("late", starter->ReadFields());
        }
        EXPECT_FALSE(handle);
        EXPECT_EQ(E().Tasks().Count(), 0u);
        RunFrames(3);
        EXPECT_EQ(reads, 0);
    }
}

// Tasks may be filed under any object; the frame step drops those whose owner is gone, even
// when nothing stopped them.
TEST_F(FrameTasks, TheFrameStepStopsTasksWhoseOwnerNoLongerResolves) {
    SceneObject* owner = S().CreateObject("PlainOwner");
    int destroyed = 0, resumed = 0;
    // Started directly on the task system under a plain object's id, without Behaviour::StartTask,
    // so no behaviour is there to stop it.
    const TaskHandle handle = E().Tasks().Start(owner->GetId(), "loop", HoldSentinel(&destroyed, &resumed));
    RunFrames(2);
    EXPECT_EQ(resumed, 2);
    owner->Destroy();
    RunFrames(2);
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(E().Tasks().IsRunning(handle));
}

// With 0 frames the exception leaves the first step, while StartTask is still running. Unwinding
// destroys the Sentinel.
Task ThrowAfter(int frames, int* destroyed) {
    Sentinel sentinel{destroyed};
    for (int i = 0; i < frames; ++i) co_await NextFrame{};
    throw std::runtime_error("disk on fire");
}

// It has no Sentinel of its own, so `destroyed` counts the awaited task's frame.
Task AwaitThrowing(int frames, int* destroyed, bool* resumedAfterChild) {
    co_await ThrowAfter(frames, destroyed);
    *resumedAfterChild = true;
}

Task WaitOnThrowingPredicate(int frames, int* destroyed, bool* resumed) {
    Sentinel sentinel{destroyed};
    int checks = 0;
    co_await Until{[&checks, frames] {
        // With `frames` at 2, checks one and two return false and the third throws; at 0 the very
        // first check does.
        if (++checks > frames) throw std::runtime_error("disk on fire");
        return false;
    }};
    *resumed = true;
}

// A task that throws is logged with its name and stopped; its owner's other tasks and the
// frames go on.
TEST_F(FrameTasks, ATaskThatThrowsIsLoggedWithItsNameAndStopped) {
    enum class Where { Task, Child, Predicate };
    struct Case {
        const char* name;
        int frames;  // frames before the throw (0: in the first step)
        Where where; // in the named task, in a task it awaits, in its Until predicate
    };
    for (const Case& c : {Case{"FirstStep", 0, Where::Task}, Case{"LaterStep", 2, Where::Task},
                          Case{"Child", 1, Where::Child}, Case{"PredicateAtOnce", 0, Where::Predicate},
                          Case{"PredicateLater", 2, Where::Predicate}}) {
        SCOPED_TRACE(c.name);
        Log::ClearHistory();
        Worker* w = MakeWorker();
        int destroyed = 0, keptDestroyed = 0, keptResumed = 0;
        bool resumedAfterChild = false;
        w->StartTask("kept", HoldSentinel(&keptDestroyed, &keptResumed));
        Task task = c.where == Where::Child       ? AwaitThrowing(c.frames, &destroyed, &resumedAfterChild)
                    : c.where == Where::Predicate ? WaitOnThrowingPredicate(c.frames, &destroyed, &resumedAfterChild)
                                                  : ThrowAfter(c.frames, &destroyed);
        const TaskHandle handle = w->StartTask(c.name, std::move(task));
        // Two frames more than the throw needs, so a task that was wrongly kept would be resumed
        // again.
        RunFrames(c.frames + 2);
        EXPECT_FALSE(w->IsTaskRunning(handle));
        // Exactly one: neither left alive nor destroyed twice.
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(resumedAfterChild);
        EXPECT_TRUE(Log::Contains(std::string("Frame task \"") + c.name + "\" threw and was stopped: disk on fire"));
        EXPECT_EQ(w->RunningTaskCount("kept"), 1u);
        EXPECT_EQ(keptResumed, c.frames + 2);
        // The "kept" task points at counters local to this loop pass, so it has to end before they
        // go out of scope.
        w->GetSceneObject()->Destroy();
        RunFrames(1);
    }
}

}  // namespace
}  // namespace vr360
