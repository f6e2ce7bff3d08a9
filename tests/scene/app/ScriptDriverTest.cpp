/*
 * Runs short scripts through ScriptDriver against a small scene and compares the outcome: an empty
 * string for a pass, otherwise the exact failure text with its line number. The fixture registers
 * two scenes and requests the first; RunScript then attaches a fresh driver and runs engine frames
 * until it finishes. Helper behaviours report through static members what a script did, or add an
 * object once a worker thread signals. App time moves in fixed steps independent of the wall
 * clock, and `until` has to respect both.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/ScriptDriver.h"
#include "engine/Log.h"
#include "engine/scene/TextHolder.h"
#include "support/EngineTestSupport.h"

namespace vr360 {
namespace {

// Gives `expect text` something to read. Canvas carries no such component, which the "has no text"
// failure relies on.
class Label : public TextHolder {
    VR360_CLONEABLE(Label)
public:
    const std::string& GetText() const override { return mText; }
    void SetText(std::string text) override { mText = std::move(text); }

private:
    std::string mText;
};

// Counts the frames in which the back key is held, and how often it went down.
class BackKeyWatcher : public Behaviour {
    VR360_CLONEABLE(BackKeyWatcher)
public:
    // Static because the scene builder keeps no pointer to the watcher; the counts outlive a
    // scene, so SetUp zeroes them.
    static inline int heldFrames = 0;
    static inline int presses = 0;
    void Update() override {
        Input& input = Engine::Current().GetInput();
        if (input.GetKey(Key::Escape)) ++heldFrames;
        if (input.GetKeyDown(Key::Escape)) ++presses;
    }
};

class Scripts : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        BackKeyWatcher::heldFrames = BackKeyWatcher::presses = 0;
        E().Scenes().Register("Menu", [](Scene& scene) {
            SceneObject* canvas = scene.CreateObject("Canvas");
            scene.CreateObject("Title", canvas)->AddComponent<Label>()->SetText("Hello 360 world");
            // Siblings of one name make a path need an index, counted from zero: ListItem[2] is
            // the third, labelled "item 2".
            for (int i = 0; i < 3; ++i) {
                SceneObject* item = scene.CreateObject("ListItem", canvas);
                scene.CreateObject("Label", item)->AddComponent<Label>()->SetText("item " + std::to_string(i));
            }
            scene.CreateObject("Watcher")->AddComponent<BackKeyWatcher>();
            SceneObject* hidden = scene.CreateObject("Hidden", canvas);
            // Present but inactive: `expect missing` accepts it, while `expect exists` fails with
            // a message of its own.
            hidden->SetActive(false);
        });
        E().Scenes().Register("Next", [](Scene& scene) { scene.CreateObject("Arrived"); });
        // The scene is built only when a frame runs, so tests that add objects or load another
        // scene run one frame first.
        E().Scenes().LoadScene("Menu");
    }

    // Runs the script to its end (bounded) and returns the failure text, empty when it passed.
    std::string RunScript(const std::string& text, int maxFrames = 2000) {
        ScriptDriver driver(E());
        if (!driver.LoadText(text)) return driver.Failure()->Describe();
        driver.Attach();
        // Bounded by frames and by the wall clock: `until` also waits for wall-clock time.
        const auto wallStart = std::chrono::steady_clock::now();
        // Either allowance keeps the loop going; it gives up only when maxFrames have run and 20 s
        // have passed. The default 2000 frames are some 33 s of app time but can be over in far
        // less real time, too soon for an `until` that still waits on the wall clock.
        for (int i = 0; !driver.IsFinished() && (i < maxFrames || std::chrono::steady_clock::now() - wallStart < std::chrono::seconds(20));
             ++i) {
            E().RunFrame();
        }
        if (!driver.IsFinished()) return "did not finish";
        return driver.HasFailed() ? driver.Failure()->Describe() : std::string();
    }
};

TEST_F(Scripts, ExpectationsPassOnWhatIsThere) {
    EXPECT_EQ(RunScript("expect scene Menu\n"
                        "expect exists Canvas/Title\n"
                        "expect text Title Hello 360 world\n"
                        "expect text ListItem[2]/Label item 2\n"
                        "expect missing Hidden\n"
                        "expect missing NoSuchThing\n"),
              "");
}

TEST_F(Scripts, FailuresNameTheLineAndWhy) {
    struct Case {
        std::string script;
        std::string failure;
    };
    const Case cases[] = {
        {"expect scene Menu\nexpect scene Next\n", "script line 2: `expect scene Next`: the current scene is \"Menu\", not \"Next\""},
        {"expect exists Hidden", "script line 1: `expect exists Hidden`: \"Hidden\" exists but is inactive"},
        {"expect exists Canvas/Nope", "script line 1: `expect exists Canvas/Nope`: no object at \"Canvas/Nope\""},
        {"expect missing Title", "script line 1: `expect missing Title`: \"Title\" is there and active (Canvas/Title)"},
        {"expect text Title Hello", "script line 1: `expect text Title Hello`: the text is \"Hello 360 world\", not \"Hello\""},
        {"expect text Canvas x", "script line 1: `expect text Canvas x`: \"Canvas\" has no text"},
        {"until Arrived 0.5", "script line 1: `until Arrived 0.5`: no active object at \"Arrived\" within 0.5 s"},
        {"until scene Next 1", "script line 1: `until scene Next 1`: scene \"Next\" was not reached within 1 s (current scene: \"Menu\")"},
        {"expect log never written", "script line 1: `expect log never written`: no log line contains \"never written\""},
        {"  wait  \n", "script line 1: `wait`: usage: wait SECONDS"},
        {"frames -1", "script line 1: `frames -1`: usage: frames N"},
        {"key forward", "script line 1: `key forward`: usage: key back|tab|shift+tab|enter|c [FRAMES]"},
        {"network maybe", "script line 1: `network maybe`: usage: network on|off"},
        {"# only a comment\n\njump", "script line 3: `jump`: unknown command \"jump\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(RunScript(c.script), c.failure);
    }
}

TEST_F(Scripts, UntilWaitsForASceneLoadAndAnObject) {
    E().RunFrame();
    E().Scenes().LoadScene("Next");
    EXPECT_EQ(RunScript("until scene Next\nuntil Arrived\nexpect scene Next\n"), "");
}

// Makes "Decoded" once a worker thread says so, like a movie's first frame that comes in
// wall-clock time however fast the fixed-step frames run.
class WallClockArrival : public Behaviour {
    VR360_CLONEABLE(WallClockArrival)
public:
    // Lets the worker signal without touching the scene; Update makes the object on the thread
    // that runs the frames.
    static inline std::atomic<bool> ready{false};
    void Update() override {
        if (!mMade && ready.load(std::memory_order_acquire)) {
            mMade = true;
            GetScene()->CreateObject("Decoded");
        }
    }

private:
    bool mMade = false;
};

TEST_F(Scripts, UntilWaitsInWallClockTimeAsWellAsAppTime) {
    // Frames run far faster than 60 a second here; app time passes 2 s within a few
    // milliseconds, long before the worker is done.
    WallClockArrival::ready = false;
    E().RunFrame();  // the scene load of SetUp
    S().CreateObject("Arrival")->AddComponent<WallClockArrival>();
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        WallClockArrival::ready.store(true, std::memory_order_release);
    });
    const double appStart = E().GetClock().Time();
    // At 60 steps a second the 2 s limit is used up after about 120 frames, while the worker
    // sleeps 400 ms. The script passes only if `until` goes on waiting by the wall clock.
    const std::string failure = RunScript("until Decoded 2\nexpect exists Decoded\n", 100000);
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(E().GetClock().Time() - appStart, 2.0) << "the frames should have outrun the wall clock";
}

TEST_F(Scripts, WaitAndFramesAdvanceAppTime) {
    E().RunFrame();
    const double before = E().GetClock().Time();
    EXPECT_EQ(RunScript("wait 1.5\nframes 30\n"), "");
    // 1.5 s plus 30 frames at 60 a second (0.5 s) makes 2.0 s; the tolerance is two and a half
    // frames, about 0.04 s.
    EXPECT_NEAR(E().GetClock().Time() - before, 2.0, 2.5 / 60);
}

TEST_F(Scripts, KeyBackIsHeldForTheGivenFramesAndPressedOnce) {
    // The two extra frames expose a key that was not released: it would count more than 4 held
    // frames.
    EXPECT_EQ(RunScript("key back 4\nframes 2\n"), "");
    EXPECT_EQ(BackKeyWatcher::heldFrames, 4);
    EXPECT_EQ(BackKeyWatcher::presses, 1);
}

TEST_F(Scripts, NetworkSwitchesWhatReachabilityReports) {
    EXPECT_EQ(RunScript("network off\n"), "");
    EXPECT_FALSE(E().GetReachability().IsReachable());
    EXPECT_EQ(RunScript("network on\n"), "");
    EXPECT_TRUE(E().GetReachability().IsReachable());
}

TEST_F(Scripts, ExpectLogSeesLinesWrittenDuringTheRun) {
    Log::Info("completeGetChannelList :Http Error");
    EXPECT_EQ(RunScript("expect log completeGetChannelList :Http Error\n"), "");
}

TEST_F(Scripts, QuitEndsTheRunAndSkipsTheRest) {
    // Driven by hand because RunScript returns only text and its driver is gone by then. The last
    // script line would fail if it ran, so HasFailed being false shows that it was skipped.
    ScriptDriver driver(E());
    ASSERT_TRUE(driver.LoadText("frames 1\nquit\nexpect scene Nowhere\n"));
    driver.Attach();
    for (int i = 0; i < 10 && !driver.IsFinished(); ++i) E().RunFrame();
    EXPECT_TRUE(driver.IsFinished());
    EXPECT_FALSE(driver.HasFailed());
    EXPECT_TRUE(driver.QuitRequested());
    EXPECT_TRUE(E().IsQuitRequested());
}

TEST(ScriptWords, QuotedWordsKeepTheirSpaces) {
    // Outer spaces yield no empty words, and the quotes themselves are dropped.
    EXPECT_EQ(ScriptDriver::SplitWords("  tap \"Canvas/Start Button\" now "),
              (std::vector<std::string>{"tap", "Canvas/Start Button", "now"}));
}

}  // namespace
}  // namespace vr360
