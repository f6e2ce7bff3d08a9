// A mouse drag in a real X window turns the view of the scenes that carry the finger drag by
// the distance moved, 1/6 degree a pixel, with the interactive window's frame skipping on: the
// engine on the wall clock, a frame drawn only when it changed, and the loop waiting for input
// between frames as the app's loop does. The drag comes from xdotool on an Xvfb display, as a
// person's mouse would. Skipped, with the reason, when Xvfb or xdotool is not installed.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppWindow.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/IdleWait.h"
#include "engine/render/Window.h"
#include "engine/storage/Reachability.h"
#include "players/BasePlayerScene.h"
#include "scenes/SceneBuilders.h"
#include "support/PhotoPackage.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"
#include "vr/CameraRotateGesture.h"

namespace vr360 {
namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;

constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
const fs::path kXdotool = "/usr/bin/xdotool";

float HeadingDistance(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

class DragInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (display.Display().empty()) GTEST_SKIP() << display.Error();
        if (!fs::exists(kXdotool)) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";
        // ctest sets the offscreen driver for every test; a desktop has none of that.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", display.Display().c_str(), 1);

        EngineOptions options;
        options.fixedStep = false;  // the wall clock, as an interactive run has it
        options.dataDirectory = data.Path();
        engine = std::make_unique<Engine>(options);
        for (const std::string& key : {Constants::GOGGLES_MODE, Constants::GYRO_MODE, Constants::VR_MODE}) {
            engine->GetSettings().SetInt(key, 0);
        }
        // The channel list finds no network and asks nothing of any backend.
        engine->GetReachability().Force(NetworkReachability::NotReachable);
        RegisterAllScenes(engine->Scenes());
        std::string error;
        window = AppWindow::Open(*engine, false, kWindowWidth, kWindowHeight, error);
        ASSERT_TRUE(window) << error;
        window->GetGraphics().SetSkipUnchangedFrames(true);
        engine->SetWakeHook([] { Window::Wake(); });

        test::PhotoPackage package(data.Path() / "Downlords" / "42" / "show");
        std::string img;
        for (int k = 1; k <= 2; ++k) {
            img += std::string(img.empty() ? "" : ",") + R"({"fileName":")" + package.Photo(k) + R"(","orderNumber":)" +
                   std::to_string(k) + "}";
        }
        package.Write("Slideshow.json", R"([{"img":[)" + img + "]}]");
        AppObject::movieURL() = package.Dir().string();
    }
    void TearDown() override {
        if (engine) engine->SetWakeHook(nullptr);
        if (engine) engine->GetScene().DestroyEverything();
        window.reset();
        engine.reset();
    }

    // One pass of the app's interactive loop: a frame, and when it drew nothing a wait until the
    // engine needs the next one or an event comes (the window's own X11 wait).
    void InteractiveFrame() {
        engine->RunFrame();
        WaitWhileIdle(*engine, window->GetGraphics());
    }
    // The loop until `done` or `seconds` have passed; the deadline wakes a loop asleep then.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::atomic<bool> over{false};
        std::thread deadline([&] {
            while (!over && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
            Window::Wake();
        });
        bool met = false;
        while (!(met = done()) && std::chrono::steady_clock::now() < until) InteractiveFrame();
        over = true;
        deadline.join();
        return met || done();
    }
    // Runs xdotool with `args` while the loop keeps running, as the app's would.
    test::ProcessResult Xdotool(const std::vector<std::string>& args) {
        std::atomic<bool> finished{false};
        test::ProcessResult result;
        std::thread runner([&] {
            result = test::RunProcess(kXdotool, args, 60);
            finished = true;
            Window::Wake();
        });
        while (!finished) InteractiveFrame();
        runner.join();
        // The last events are read by the frames after the program ended.
        RunUntil([] { return false; }, 0.3);
        return result;
    }
    // A left-button drag of `steps` moves of (dx, dy) screen pixels from the window's centre,
    // a little time apart as a hand moves; a pause after the press and before the release, so
    // that neither shares a frame with a move.
    test::ProcessResult Drag(int dx, int dy, int steps) {
        std::vector<std::string> args{"mousemove", std::to_string(test::VirtualDisplay::kWidth / 2),
                                      std::to_string(test::VirtualDisplay::kHeight / 2), "sleep", "0.2", "mousedown", "1",
                                      "sleep", "0.2"};
        for (int i = 0; i < steps; ++i) {
            for (const std::string& word : {std::string("mousemove_relative"), std::string("--"), std::to_string(dx),
                                            std::to_string(dy), std::string("sleep"), std::string("0.02")}) {
                args.push_back(word);
            }
        }
        for (const char* word : {"sleep", "0.2", "mouseup", "1"}) args.push_back(word);
        return Xdotool(args);
    }
    Transform& Camera() { return engine->GetScene().FindComponent<CameraRotateGesture>()->GetTransform(); }

    test::VirtualDisplay display;
    test::EnvGuard env{{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    test::TempDir data;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AppWindow> window;
};

// The photo players and the lists share the drag (the channel list here, offline: the drag
// turns its view all the same).
TEST_F(DragInWindowTest, A300PixelDragTurnsTheView50Degrees) {
    for (const std::string& sceneName : {Constants::SCENE_NAME_SLIDESHOW_PLAYER, Constants::SCENE_NAME_VIRTUALTOUR_PLAYER,
                                         Constants::SCENE_NAME_CHANNEL}) {
        SCOPED_TRACE(sceneName);
        engine->Scenes().LoadScene(sceneName);
        ASSERT_TRUE(RunUntil([&] {
            if (engine->GetScene().GetName() != sceneName) return false;
            auto* player = engine->GetScene().FindComponent<BasePlayerScene>();
            return player ? player->PhotoSettled() : engine->GetScene().FindComponent<CameraRotateGesture>() != nullptr;
        }));
        // What the scene does when it starts (the list's request, its alert) is over.
        RunUntil([] { return false; }, 1.0);
        ASSERT_NE(engine->GetScene().FindComponent<CameraRotateGesture>(), nullptr);
        const glm::vec3 before = Camera().GetEulerAngles();

        // 300 pixels to the right: the scene follows the pointer, the view turns 50 degrees left.
        const test::ProcessResult right = Drag(10, 0, 30);
        ASSERT_EQ(right.exitCode, 0) << right.output;
        const glm::vec3 turned = Camera().GetEulerAngles();
        EXPECT_NEAR(HeadingDistance(turned.y, before.y - 50.0f), 0.0f, 1.0f) << "heading " << before.y << " -> " << turned.y;
        EXPECT_NEAR(HeadingDistance(turned.x, before.x), 0.0f, 0.5f);

        // 60 pixels down the screen: the view tilts 10 degrees up.
        const test::ProcessResult down = Drag(0, 6, 10);
        ASSERT_EQ(down.exitCode, 0) << down.output;
        const glm::vec3 tilted = Camera().GetEulerAngles();
        EXPECT_NEAR(HeadingDistance(tilted.x, before.x - 10.0f), 0.0f, 0.5f) << "pitch " << before.x << " -> " << tilted.x;
        EXPECT_NEAR(HeadingDistance(tilted.z, 0.0f), 0.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace vr360
