/*
 * Plays key events into an Input frame by frame and checks what it answers. Within a frame keys
 * are set first, then a scene load may be reported, then the state is read, and EndFrame closes
 * the frame. The same order runs through the scripted back presses, where a load can swallow a
 * press.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/Input.h"

namespace vr360 {
namespace {

TEST(Input, AKeyPressedAndReleasedBetweenFramesCountsForOneFrame) {
    Input input;
    input.SetKey(Key::Escape, true);
    input.SetKey(Key::Escape, false);  // both events arrived before the frame ran
    EXPECT_TRUE(input.GetKey(Key::Escape));
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));
    input.EndFrame();
    EXPECT_FALSE(input.GetKey(Key::Escape));
    EXPECT_FALSE(input.GetKeyDown(Key::Escape));
    EXPECT_TRUE(input.GetKeyUp(Key::Escape));
    input.EndFrame();
    EXPECT_FALSE(input.GetKeyUp(Key::Escape));
}

TEST(Input, AHeldKeyIsDownOnlyInItsFirstFrame) {
    Input input;
    input.SetKey(Key::Left, true);
    std::vector<bool> held, down;
    for (int frame = 0; frame < 3; ++frame) {
        held.push_back(input.GetKey(Key::Left));
        down.push_back(input.GetKeyDown(Key::Left));
        input.EndFrame();
    }
    EXPECT_EQ(held, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
    // The loop's last EndFrame closed the third frame, so this release belongs to a fourth and
    // shows in it at once.
    input.SetKey(Key::Left, false);
    EXPECT_TRUE(input.GetKeyUp(Key::Left));
    EXPECT_FALSE(input.GetKey(Key::Right));
}

// The back press, frame by frame: 'D' the key is down in the frame, '.' up, 't' pressed and
// released between two frames; 'L' after a letter: a scene loads in that frame (after input).
TEST(Input, ABackPressActsOnceAndNotInASceneLoadedWhileItWasDown) {
    struct Case {
        const char* label;
        std::vector<std::string> frames;
        // Frame indexes, counted from 0, in which GetBackKeyDown must answer true.
        std::vector<int> pressedIn;
    };
    const std::vector<Case> cases{
        {"held six frames", {"D", "D", "D", "D", "D", "D", "."}, {0}},
        {"held across the load it caused", {"D", "DL", "D", "D", "D", "D", "."}, {0}},
        {"down in the frame the scene loads", {".", "DL", "D", "D", "."}, {}},
        {"released, then a new press", {"DL", "D", ".", ".", "D", "D", "."}, {4}},
        {"a tap between frames", {"t", ".", "t", "."}, {0, 2}},
        {"a tap in the load frame", {"tL", ".", "t", "."}, {2}},
        {"a load while the key is up", {"D", ".", ".L", "D", "."}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Input input;
        std::vector<int> pressed;
        for (int frame = 0; frame < static_cast<int>(c.frames.size()); ++frame) {
            const std::string& f = c.frames[frame];
            if (f[0] == 't') {
                input.SetKey(Key::Escape, true);
                input.SetKey(Key::Escape, false);
            } else {
                // A held key is set to true again in each of its frames; "held six frames" expects
                // only frame 0, so a repeat is no new press.
                input.SetKey(Key::Escape, f[0] == 'D');
            }
            // The load is reported before the back key is read, so a press in that same frame is
            // dropped, and stays dropped until the key has come up: "DL", "D", ".", ".", "D" acts
            // only in frame 4. A load while the key is up drops nothing.
            if (f.find('L') != std::string::npos) input.OnSceneLoaded();
            if (input.GetBackKeyDown()) pressed.push_back(frame);
            input.EndFrame();
        }
        EXPECT_EQ(pressed, c.pressedIn);
    }
}

}  // namespace
}  // namespace vr360
