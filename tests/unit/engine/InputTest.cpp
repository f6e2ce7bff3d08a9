/*
 * Drives an Input by hand, with SetKey in place of key events and EndFrame closing each frame, and
 * checks what GetKey, GetKeyDown and GetKeyUp answer in between.
 */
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
    // The release was held back for the tap's own frame and shows only from here, so down and up
    // fall in two successive frames.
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
    input.SetKey(Key::Left, false);
    EXPECT_TRUE(input.GetKeyUp(Key::Left));
    EXPECT_FALSE(input.GetKey(Key::Right));
}

}  // namespace
}  // namespace vr360
