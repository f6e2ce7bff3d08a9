#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/scene/Behaviour.h"
#include "engine/tasks/JobRunner.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it; shared so a job may outlive the test's scope.
class Gate {
public:
    void Open() {
        {
            std::lock_guard lock(mMutex);
            mOpen = true;
        }
        mChanged.notify_all();
    }
    // Waits until opened, or until `stop` is requested; true when opened.
    bool Wait(std::stop_token stop = {}) {
        std::unique_lock lock(mMutex);
        std::condition_variable_any& cv = mChanged;
        return cv.wait(lock, stop, [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable_any mChanged;
    bool mOpen = false;
};

template <class T>
bool WaitDone(const JobResult<T>& job) {
    for (int i = 0; i < 5000 && !job.IsDone(); ++i) std::this_thread::sleep_for(1ms);
    return job.IsDone();
}

TEST(JobRunner, DeliversValuesAndTurnsThrowsIntoErrors) {
    JobRunner runner(2);
    Log::ClearHistory();

    auto number = runner.Run([] { return 6 * 7; });
    auto text = runner.Run([] { return std::string(100000, 'x'); });
    auto owned = runner.Run([] { return std::make_unique<int>(5); });
    std::atomic<bool> ran{false};
    auto nothing = runner.Run([&ran] { ran = true; });
    auto thrown = runner.Run([]() -> int { throw std::runtime_error("disk on fire"); }, "Decode thumb.png");
    auto odd = runner.Run([] { throw 17; }, "Odd job");

    ASSERT_TRUE(WaitDone(number) && WaitDone(text) && WaitDone(owned) && WaitDone(nothing) && WaitDone(thrown) &&
                WaitDone(odd));
    ASSERT_TRUE(number.Succeeded());
    EXPECT_EQ(number.Value(), 42);
    ASSERT_TRUE(text.Succeeded());
    EXPECT_EQ(text.Value().size(), 100000u);
    ASSERT_TRUE(owned.Succeeded());
    EXPECT_EQ(*owned.Value(), 5);
    EXPECT_TRUE(nothing.Succeeded());
    EXPECT_TRUE(ran);

    EXPECT_FALSE(thrown.Succeeded());
    EXPECT_EQ(thrown.Error(), "Decode thumb.png failed: disk on fire");
    EXPECT_TRUE(Log::Contains("Decode thumb.png failed: disk on fire"));
    EXPECT_FALSE(odd.Succeeded());
    EXPECT_EQ(odd.Error(), "Odd job failed: unknown exception");
}

TEST(JobRunner, ACancelledJobThatHasNotStartedNeverRuns) {
    JobRunner runner(1);
    auto gate = std::make_shared<Gate>();
    auto blocker = runner.Run([gate] { gate->Wait(); });
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto queued = runner.Run([ran] { *ran = true; });
    queued.Cancel();
    EXPECT_TRUE(queued.IsDone());
    EXPECT_FALSE(queued.Succeeded());
    EXPECT_EQ(queued.Error(), "cancelled");

    // A dropped handle is a cancel too.
    { auto dropped = runner.Run([ran] { *ran = true; }); }

    gate->Open();
    auto after = runner.Run([] { return 1; });  // one thread: runs after the cancelled ones
    ASSERT_TRUE(WaitDone(after));
    EXPECT_FALSE(*ran);
}

// Opens a gate when the test ends, so a failing test never leaves a worker blocked.
struct OpenAtEnd {
    std::shared_ptr<Gate> gate;
    ~OpenAtEnd() { gate->Open(); }
};

TEST(JobRunner, CancellingARunningJobAsksItToStopAndDropsItsResult) {
    JobRunner runner(1);
    auto gate = std::make_shared<Gate>();
    OpenAtEnd openAtEnd{gate};
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto job = runner.Run([gate, started, sawStop](std::stop_token stop) {
        *started = true;
        if (!gate->Wait(stop)) *sawStop = true;
        return std::vector<int>(1000, 7);
    });
    while (!*started) std::this_thread::sleep_for(1ms);
    job.Cancel();
    auto after = runner.Run([] { return 1; });
    ASSERT_TRUE(WaitDone(after));
    EXPECT_TRUE(*sawStop);
    EXPECT_EQ(job.Error(), "cancelled");
}

TEST(JobRunner, QueuedJobsEndWithAnErrorWhenTheRunnerGoes) {
    auto gate = std::make_shared<Gate>();
    JobResult<int> queued;
    JobResult<void> running;
    {
        JobRunner runner(1);
        auto started = std::make_shared<std::atomic<bool>>(false);
        running = runner.Run([gate, started] {
            *started = true;
            gate->Wait();
        });
        queued = runner.Run([] { return 3; });
        while (!*started) std::this_thread::sleep_for(1ms);
        std::thread opener([gate] {
            std::this_thread::sleep_for(20ms);
            gate->Open();
        });
        opener.detach();
    }
    EXPECT_TRUE(running.IsDone());
    EXPECT_TRUE(running.Succeeded());
    EXPECT_TRUE(queued.IsDone());
    EXPECT_EQ(queued.Error(), "job runner stopped");
}

// A behaviour that decodes through the job runner as a scene would.
class Decoder : public Behaviour {
    VR360_CLONEABLE(Decoder)
public:
    std::shared_ptr<Gate> gate;
    std::vector<std::string>* journal = nullptr;
    std::thread::id resumedOn;

    Task Decode() {
        journal->push_back("start");
        JobResult<std::string> job = RunJob([gate = gate] {
            gate->Wait();
            return std::string("pixels");
        });
        co_await job;
        resumedOn = std::this_thread::get_id();
        journal->push_back(job.Succeeded() ? job.Value() : job.Error());
    }
    Task Fails() {
        JobResult<int> job = RunJob([]() -> int { throw std::runtime_error("bad header"); }, "Decode x.jpg");
        co_await job;
        journal->push_back(job.Error());
    }
    Task WaitOnly() {
        auto write = [gate = gate] { gate->Wait(); };
        co_await RunJob(std::move(write));
        journal->push_back("written");
    }
};

class JobTasks : public test::EngineTest {
protected:
    Decoder* MakeDecoder() {
        SceneObject* object = S().CreateObject("Decoder");
        Decoder* decoder = object->AddComponent<Decoder>();
        decoder->journal = &journal;
        decoder->gate = gate;
        return decoder;
    }
    // Frames on the fixed clock take no real time, while a job does: give the worker 1 ms of
    // real time per frame, for up to 5 s.
    bool RunUntilJobsEnd(const std::function<bool()>& done) {
        return RunUntil(
            [&] {
                if (done()) return true;
                std::this_thread::sleep_for(1ms);
                return false;
            },
            5000);
    }
    std::vector<std::string> journal;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

TEST_F(JobTasks, ATaskResumesOnTheMainThreadWithTheValueOnceTheJobEnds) {
    Decoder* decoder = MakeDecoder();
    decoder->StartTask("decode", decoder->Decode());
    RunFrames(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"start"}));  // the frames went on while it worked
    gate->Open();
    ASSERT_TRUE(RunUntilJobsEnd([&] { return journal.size() == 2; }));
    EXPECT_EQ(journal[1], "pixels");
    EXPECT_EQ(decoder->resumedOn, std::this_thread::get_id());
}

TEST_F(JobTasks, AJobThatThrowsEndsItsTaskWithAnErrorNotACrash) {
    Decoder* decoder = MakeDecoder();
    decoder->StartTask("fails", decoder->Fails());
    ASSERT_TRUE(RunUntilJobsEnd([&] { return journal.size() == 1; }));
    EXPECT_EQ(journal[0], "Decode x.jpg failed: bad header");
}

TEST_F(JobTasks, AJobAwaitedForItsEndOnlyKeepsItsTaskWaiting) {
    Decoder* decoder = MakeDecoder();
    decoder->StartTask("write", decoder->WaitOnly());
    RunFrames(3);
    EXPECT_TRUE(journal.empty());
    gate->Open();
    ASSERT_TRUE(RunUntilJobsEnd([&] { return journal.size() == 1; }));
}

// The job outlives its task and its owner: under AddressSanitizer any touch of the freed frame
// or handle shows up here.
TEST_F(JobTasks, AJobOutlivingItsTaskAndOwnerIsHarmless) {
    for (const bool stopByName : {true, false}) {
        SCOPED_TRACE(stopByName ? "task stopped" : "owner destroyed");
        journal.clear();
        gate = std::make_shared<Gate>();
        Decoder* decoder = MakeDecoder();
        // The job finishes only after the task and owner are gone.
        std::shared_ptr<Gate> jobGate = decoder->gate;
        decoder->StartTask("decode", decoder->Decode());
        if (stopByName) {
            decoder->StopTask("decode");
        } else {
            decoder->GetSceneObject()->Destroy();
        }
        RunFrames(2);
        jobGate->Open();
        // The job's closure holds the last other share of the gate: it is released when the job
        // has ended on its worker.
        const long others = stopByName ? 3 : 2;  // the fixture, this test, the decoder while it lives
        for (int i = 0; i < 5000 && jobGate.use_count() > others; ++i) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(jobGate.use_count(), others);
        RunFrames(2);
        EXPECT_EQ(journal, (std::vector<std::string>{"start"}));
        if (stopByName) decoder->GetSceneObject()->Destroy();
        RunFrames(1);
    }
}

}  // namespace
}  // namespace vr360
