// The Menu's line while the demo catalogue is made in the background: it tells how far the
// making is, keeps an idle window waking to show it (an interactive window otherwise sleeps until
// input once its picture stops changing), takes the finished catalogue in and then goes away.
// The making is held by the test, in place of the seconds a real one paints (the e2e DemoApp
// tests make the real one).

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/BackendSetup.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/ui/Ui.h"
#include "menus/DemoProgressLine.h"
#include "MenuTestSupport.h"

namespace vr360 {
namespace {

using test::MenuSceneTest;

TEST_F(MenuSceneTest, WhileTheDemoCatalogueIsMadeTheMenuShowsHowFarAndWakesToTakeItIn) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Let go on every way out: the engine's job runner waits for the held making.
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { flag->store(true); }
    } letGo{release};
    bool used = false;
    BackendSetup& setup = BackendSetup::Current();
    setup.makeDemo = [release](const BackendSetup::Progress& progress, std::string&) -> std::optional<BackendConfig> {
        progress(0.42f);
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return BackendConfig{"http://127.0.0.1:1/", "key"};
    };
    setup.use = [&used](const BackendConfig&) { used = true; };
    setup.StartDemo();
    Open(Constants::SCENE_NAME_MENU);

    ASSERT_TRUE(RunUntilReal([this] {
        const Text* line = Get<Text>("DemoProgress");
        return line && line->IsActiveAndEnabled() && line->GetText() == "Making the demo catalogue\u2026 42%";
    })) << "no progress line";
    // Nothing on the Menu moves, yet the next frame is due within the line's refresh.
    RunFrames(2);
    const std::optional<double> idle = E().IdleSeconds();
    ASSERT_TRUE(idle.has_value()) << "an idle window would sleep until input";
    EXPECT_LE(*idle, DemoProgressLine::kRefreshSeconds + 1e-6);

    release->store(true);
    ASSERT_TRUE(RunUntilReal([&used] { return used; })) << "the made catalogue was never taken in";
    RunFrames(1);
    EXPECT_EQ(setup.PollDemo(), BackendSetup::DemoState::Ready);
    EXPECT_FALSE(setup.missing.has_value());
    const Text* line = Get<Text>("DemoProgress");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsActiveAndEnabled()) << "the line stays after the catalogue is ready";
}

}  // namespace
}  // namespace vr360
