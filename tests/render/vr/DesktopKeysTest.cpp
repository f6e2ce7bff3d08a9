// The desktop's keys and wheel as the window receives them from the platform (SDL events pushed
// into the real offscreen window's queue, keys held for several frames): F and F11 reach the
// full-screen toggle, which offscreen keeps the window's size and says so once; the wheel's
// notches reach Input in the hand's direction; and the player's camera follows the window's
// aspect through a resize.

#include <SDL.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "scenes/PlayerSceneKit.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

class DesktopKeysTest : public RenderTest {
protected:
    void TearDown() override {
        W().SetSize(kWidth, kHeight);
        RenderTest::TearDown();
    }
    static void PushKey(SDL_Keycode key, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        SDL_PushEvent(&event);
    }
    // Down, the platform's repeats while held, then up: as a person holds a key.
    void HoldKey(SDL_Keycode key, int frames) {
        PushKey(key, true);
        RunFrames(1);
        for (int i = 1; i < frames; ++i) {
            PushKey(key, true, true);
            RunFrames(1);
        }
        PushKey(key, false);
        RunFrames(1);
    }
    static int LinesWith(const std::string& text) {
        const auto history = Log::History();
        return static_cast<int>(std::count_if(history.begin(), history.end(),
                                              [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
};

TEST_F(DesktopKeysTest, FAndF11ReachTheToggleWhichOffscreenKeepsTheSizeAndSaysSoOnce) {
    Log::ClearHistory();
    const glm::ivec2 size = W().DrawableSize();
    HoldKey(SDLK_f, 5);
    EXPECT_EQ(LinesWith("full screen is not available offscreen"), 1);
    HoldKey(SDLK_F11, 5);
    HoldKey(SDLK_f, 3);
    EXPECT_EQ(LinesWith("full screen is not available offscreen"), 1) << "said once, not at every press";
    EXPECT_FALSE(W().IsFullScreen());
    EXPECT_EQ(W().DrawableSize(), size);
    const PixelImage image = Capture();
    EXPECT_EQ(glm::ivec2(image.width, image.height), size) << "screenshots keep the size asked for";
}

TEST_F(DesktopKeysTest, TheWheelsNotchesReachInputInTheHandsDirection) {
    float seen = 0.0f;
    const int hook = E().AddFrameHook(FramePhase::Late, [&] { seen += E().GetInput().WheelDelta(); });
    struct Case {
        float notches;
        Uint32 direction;
        float expected;
    };
    for (const Case c : {Case{1.0f, SDL_MOUSEWHEEL_NORMAL, 1.0f}, Case{-2.0f, SDL_MOUSEWHEEL_NORMAL, -2.0f},
                         Case{1.0f, SDL_MOUSEWHEEL_FLIPPED, -1.0f}}) {
        seen = 0.0f;
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = static_cast<Sint32>(c.notches);
        event.wheel.preciseY = c.notches;
        event.wheel.direction = c.direction;
        SDL_PushEvent(&event);
        RunFrames(3);
        EXPECT_FLOAT_EQ(seen, c.expected) << "once, in the frame it came";
    }
    E().RemoveFrameHook(hook);
}

TEST_F(DesktopKeysTest, ThePlayersCameraFollowsTheWindowsAspectThroughAResize) {
    E().Scenes().Register("KitCamera", [](Scene& scene) { playerkit::MakePlayerCamera(scene); });
    LoadAndRun("KitCamera");
    Camera* camera = S().FindComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    for (const glm::ivec2 size : {glm::ivec2(640, 240), glm::ivec2(240, 480), glm::ivec2(kWidth, kHeight)}) {
        W().SetSize(size.x, size.y);
        RunFrames(2);
        EXPECT_FLOAT_EQ(camera->GetAspect(), static_cast<float>(size.x) / size.y);
    }
}

}  // namespace
}  // namespace vr360::test
