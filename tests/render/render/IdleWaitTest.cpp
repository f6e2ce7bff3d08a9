// An interactive window sleeps between frames while nothing changes, and what must be seen still
// is: input from a person (a key held for several frames, a drag), work another thread posts, a
// frame task's job ending, a component that animates without drawing, a delayed call, and a
// download's progress. The loop is the app's own (a frame, then WaitWhileIdle); a sleep that
// missed what should end it would last for ever, so a watchdog ends it after a long bound and
// the test fails.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/render/IdleWait.h"
#include "engine/scene/Behaviour.h"
#include "engine/tasks/JobRunner.h"
#include "engine/tasks/Task.h"
#include "support/RenderTestSupport.h"
#include "support/SlowBodyServer.h"

namespace vr360::test {
namespace {

using namespace std::chrono_literals;

// Counts the frames in which the right arrow or the left mouse button is held, and what the
// mouse moved while it was.
class InputCounter : public Behaviour {
    VR360_CLONEABLE(InputCounter)
public:
    int keyFrames = 0;
    bool keyReleased = false;
    int buttonFrames = 0;
    std::set<float> heldAt;  // the pointer's x in the frames the button was held
    // heldAt's size, for the person's thread (shared, as a component is copied when cloned).
    std::shared_ptr<std::atomic<std::size_t>> heldAtCount = std::make_shared<std::atomic<std::size_t>>(0);
    bool buttonReleased = false;
    void Update() override {
        const Input& input = Engine::Current().GetInput();
        if (input.GetKey(Key::Right)) ++keyFrames;
        if (input.GetKeyUp(Key::Right)) keyReleased = true;
        if (input.GetMouseButton(MouseButton::Left)) {
            ++buttonFrames;
            heldAt.insert(input.MousePosition().x);
            *heldAtCount = heldAt.size();
        }
        if (input.GetMouseButtonUp(MouseButton::Left)) buttonReleased = true;
    }
};

// Asks for the next frame in each of its first `frames` steps, drawing nothing new.
class QuietAnimation : public Behaviour {
    VR360_CLONEABLE(QuietAnimation)
public:
    int frames = 0;
    int steps = 0;
    void Update() override {
        if (steps < frames) {
            ++steps;
            Engine::Current().RequestFrame();
        }
    }
};

// Ends any sleep of the loop once `bound` has passed, and tells that it had to.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds bound = 30s)
        : mThread([this, bound] {
              std::unique_lock lock(mMutex);
              if (mDone.wait_for(lock, bound, [this] { return mStop; })) return;
              mFired = true;
              while (!mStop) {
                  Window::Wake();
                  mDone.wait_for(lock, 100ms, [this] { return mStop; });
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mDone.notify_all();
        mThread.join();
    }
    bool Fired() const { return mFired; }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mStop = false;
    std::atomic<bool> mFired{false};
    std::thread mThread;
};

class IdleWaitTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        G().SetSkipUnchangedFrames(true);
        E().SetWakeHook([] { Window::Wake(); });
        mCounter = S().CreateObject("Counter")->AddComponent<InputCounter>();
        // The window's own first events pass, then the screen is still.
        for (int i = 0; i < 20 && (i == 0 || G().LastFrameDrawn()); ++i) RunFrames(1);
        ASSERT_FALSE(G().LastFrameDrawn());
    }
    void TearDown() override {
        E().SetWakeHook(nullptr);
        RenderTest::TearDown();
    }

    // The app's interactive loop until `done`, for at most 20 s; counts the sleeps.
    bool Loop(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            E().RunFrame();
            ++mFrames;
            if (done()) return true;
            if (WaitWhileIdle(E(), G())) ++mSleeps;
        }
        return done();
    }
    // Runs frames, without sleeping, until the loop would sleep with nothing due: only an event
    // ends that sleep.
    bool LoopUntilAsleep() {
        for (int i = 0; i < 2000; ++i) {
            E().RunFrame();
            if (!G().LastFrameDrawn() && !E().IdleSeconds()) return true;
        }
        return false;
    }

    static void PushKey(SDL_Keycode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    static void PushButton(bool down, int x, int y) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    static void PushMotion(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = SDL_BUTTON_LMASK;
        SDL_PushEvent(&event);
    }

    InputCounter* mCounter = nullptr;
    int mSleeps = 0;
    int mFrames = 0;
};

TEST_F(IdleWaitTest, AKeyHeldForSeveralFramesIsSeenInEachAndItsRelease) {
    Watchdog watchdog;
    ASSERT_TRUE(LoopUntilAsleep());
    // A person presses the key while the loop sleeps, holds it, and lets it go.
    std::atomic<bool> release{false};
    std::thread person([&] {
        std::this_thread::sleep_for(100ms);
        PushKey(SDLK_RIGHT, true);
        while (!release) std::this_thread::sleep_for(5ms);
        PushKey(SDLK_RIGHT, false);
    });
    // Held, the key acts in every frame, though it sends no more events.
    const bool held = Loop([&] { return mCounter->keyFrames >= 12; });
    release = true;
    const bool released = Loop([&] { return mCounter->keyReleased; });
    person.join();
    EXPECT_GE(mSleeps, 1) << "the loop never slept";
    EXPECT_TRUE(held) << mCounter->keyFrames << " frames with the key held";
    EXPECT_TRUE(released);
    EXPECT_TRUE(LoopUntilAsleep()) << "the loop kept running after the key was let go";
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept through input";
}

TEST_F(IdleWaitTest, ADragMovesEveryStepAndEnds) {
    Watchdog watchdog;
    ASSERT_TRUE(LoopUntilAsleep());
    constexpr int kSteps = 6;
    constexpr int kStepPixels = 10;
    std::atomic<bool> lift{false};
    // A person's hand moves on once the screen has followed: each step waits (boundedly) for
    // the frame that saw the last one, so a slow loop is not handed two steps in one frame.
    auto seen = [&](std::size_t steps) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (*mCounter->heldAtCount < steps && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    };
    std::thread person([&] {
        std::this_thread::sleep_for(100ms);
        PushButton(true, 100, 100);
        for (int i = 1; i <= kSteps; ++i) {
            seen(static_cast<std::size_t>(i));
            std::this_thread::sleep_for(30ms);
            PushMotion(100 + i * kStepPixels, 100);
        }
        // Held still for a while before it is lifted.
        while (!lift) std::this_thread::sleep_for(5ms);
        PushButton(false, 100 + kSteps * kStepPixels, 100);
    });
    const bool moved = Loop([&] { return mCounter->heldAt.size() == static_cast<std::size_t>(kSteps + 1); });
    const int framesMoved = mCounter->buttonFrames;
    const bool heldStill = Loop([&] { return mCounter->buttonFrames >= framesMoved + 12; });
    lift = true;
    const bool ended = Loop([&] { return mCounter->buttonReleased; });
    person.join();
    EXPECT_GE(mSleeps, 1) << "the loop never slept";
    EXPECT_TRUE(moved) << mCounter->heldAt.size() << " steps of the drag seen";
    EXPECT_TRUE(heldStill) << "the frames stopped while the button was held still";
    EXPECT_TRUE(ended);
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept through the drag";
}

TEST_F(IdleWaitTest, WorkPostedByAnotherThreadEndsTheSleep) {
    Watchdog watchdog;
    ASSERT_TRUE(LoopUntilAsleep());
    bool ran = false;
    auto post = E().Poster();
    std::thread worker([&] {
        std::this_thread::sleep_for(150ms);
        post([&ran] { ran = true; });
    });
    const bool seen = Loop([&] { return ran; });
    worker.join();
    EXPECT_TRUE(seen);
    EXPECT_GE(mSleeps, 1) << "the loop never slept";
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept through a post";
}

// While it waits the task needs every frame; undrawn, they are still paced by the tick, not
// run back to back.
TEST_F(IdleWaitTest, AFrameTaskWaitingForAJobSeesItEnd) {
    Watchdog watchdog;
    ASSERT_TRUE(LoopUntilAsleep());
    bool ended = false;
    auto wait = [&ended]() -> Task {
        auto job = RunJob([] {
            std::this_thread::sleep_for(300ms);
            return 5;
        }, "slow job");
        co_await job;
        ended = job.Succeeded() && job.Value() == 5;
    };
    S().Tasks().Start(mCounter->GetId(), "Wait", wait());
    EXPECT_TRUE(Loop([&] { return ended; }));
    // About 19 ticks in 300 ms; back to back, thousands of frames.
    EXPECT_LT(mFrames, 200) << "the frames of the wait were not paced";
    EXPECT_TRUE(LoopUntilAsleep());
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept while a task waited";
}

TEST_F(IdleWaitTest, ComponentsThatAnimateAndDelayedCallsGetTheirFrames) {
    Watchdog watchdog;
    ASSERT_TRUE(LoopUntilAsleep());
    auto* animation = S().CreateObject("Animation")->AddComponent<QuietAnimation>();
    animation->frames = 30;
    // A new object changes nothing on the screen; its steps alone ask for the frames.
    EXPECT_TRUE(Loop([&] { return animation->steps == 30; }));
    EXPECT_TRUE(LoopUntilAsleep());

    bool called = false;
    E().Delayed().Schedule(mCounter->GetId(), "Later", S().GetClock().Time() + 0.5, [&called] { called = true; });
    EXPECT_TRUE(Loop([&] { return called; }));
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept through an animation or a delayed call";
}

TEST_F(IdleWaitTest, ADownloadShowsItsProgressWhileItRuns) {
    Watchdog watchdog;
    SlowBodyServer server(2 * 1024 * 1024);
    ASSERT_TRUE(LoopUntilAsleep());
    std::set<float> seen;
    bool done = false;
    auto download = [&]() -> Task {
        std::unique_ptr<WebRequest> request = WebRequest::Get(server.BaseUrl() + "body");
        request->Send();
        while (!request->IsDone()) {
            seen.insert(request->Progress());
            co_await NextFrame();
        }
        done = !request->IsError();
    };
    S().Tasks().Start(mCounter->GetId(), "Download", download());
    EXPECT_TRUE(Loop([&] { return done; }));
    std::size_t partial = 0;
    for (float p : seen) partial += p > 0.0f && p < 1.0f ? 1 : 0;
    EXPECT_GE(partial, 3u) << "the progress was not seen rising";
    EXPECT_FALSE(watchdog.Fired()) << "the loop slept through a download";
}

}  // namespace
}  // namespace vr360::test
