// The scene widgets' rules as tables: arrow headings, viewport fitting, safe-area anchors,
// text wrapping.

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "vr/BackGroundManager.h"
#include "vr/NaviManager.h"
#include "vr/SafeAreaBounds.h"
#include "vr/WrapTextMesh.h"

namespace vr360 {
namespace {

// Checks static rules of the widgets with plain numbers and strings, so no scene, camera or font
// is needed. Most tests walk a table of inputs and expected results, and the case name or values
// are attached to a failure so the row can be found. The wrapping tests pass in their own width
// lookup, which makes the point of overflow easy to count by hand. The lookup may also return
// nothing, and that path is checked through the log.
TEST(NaviManagerHeadings, ArrowPointsTheShorterWayAndLeftWhenEqualOrOpposite) {
    // The turn is target minus camera, taken into 0 to 360, and right means strictly between 0 and
    // 180. Target 10 with camera 350 gives 20, so right; 190 with 10 gives exactly 180, so left.
    struct Case {
        float target, camera;
        bool right;
    } cases[] = {{10, 350, true}, {350, 10, false}, {120, 120, false}, {190, 10, false},
                 {189, 10, true}, {0, 0, false},    {0, 90, false},    {90, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(NaviManager::PointsRight(c.target, c.camera), c.right) << c.target << " vs " << c.camera;
    }
}

TEST(BackGroundManagerFit, WorkedExamplesAndUnchangedAlignments) {
    // 1080×1920 design on a 1080×2340 screen, centred: bars above and below.
    auto centred = BackGroundManager::FitViewport(1080, 1920, 1080, 2340, ALIGN::CENTER);
    ASSERT_TRUE(centred);
    EXPECT_FLOAT_EQ(centred->x, 0.0f);
    // The height is the screen's aspect over the design's: (1080 / 2340) / (1080 / 1920) = 0.8205.
    // Centring halves what remains: (1 - 0.8205) / 2 = 0.0897.
    EXPECT_NEAR(centred->y, 0.0897436f, 1e-6f);
    EXPECT_FLOAT_EQ(centred->width, 1.0f);
    EXPECT_NEAR(centred->height, 0.8205128f, 1e-6f);
    // The same design on 1440×2160, left: a bar on the right.
    auto left = BackGroundManager::FitViewport(1080, 1920, 1440, 2160, ALIGN::LEFT);
    ASSERT_TRUE(left);
    EXPECT_FLOAT_EQ(left->x, 0.0f);
    EXPECT_FLOAT_EQ(left->y, 0.0f);
    // Here the screen is wider than the design, so the width shrinks instead: 0.5625 / 0.6667 =
    // 0.84375.
    EXPECT_NEAR(left->width, 0.84375f, 1e-6f);
    EXPECT_FLOAT_EQ(left->height, 1.0f);
    auto right = BackGroundManager::FitViewport(1080, 1920, 1440, 2160, ALIGN::RIGTH);
    ASSERT_TRUE(right);
    // The whole bar moves to the left: 1 - 0.84375 = 0.15625.
    EXPECT_NEAR(right->x, 0.15625f, 1e-6f);
    auto up = BackGroundManager::FitViewport(1080, 1920, 1080, 2340, ALIGN::UP);
    ASSERT_TRUE(up);
    // Viewport y counts from the bottom, so aligning up puts the whole bar below.
    EXPECT_NEAR(up->y, 1.0f - 0.8205128f, 1e-6f);
    // Alignments across the bars' sides leave the camera as it is.
    EXPECT_FALSE(BackGroundManager::FitViewport(1080, 1920, 1440, 2160, ALIGN::UP));
    EXPECT_FALSE(BackGroundManager::FitViewport(1080, 1920, 1080, 2340, ALIGN::LEFT));
    // Same aspect: the whole screen.
    auto same = BackGroundManager::FitViewport(1080, 1920, 540, 960, ALIGN::CENTER);
    ASSERT_TRUE(same);
    EXPECT_FLOAT_EQ(same->height, 1.0f);
    EXPECT_FLOAT_EQ(same->y, 0.0f);
}

TEST(SafeAreaBoundsRules, ClampsIntoTheSafeAreaAndMovesButtonsBelowTwiceAsWide) {
    struct Case {
        int w, h;
        Rect safe;
        // The limit is strict: a width of 2160 is exactly twice 1080 and leaves the buttons alone,
        // while 2159 moves them.
        bool movesButtons;
        SafeAreaBounds::Anchors expected;
    } cases[] = {
        {1920, 1080, {0, 0, 1920, 1080}, true, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
        {2400, 1080, {120, 0, 2160, 1080}, false, {{0.05f, 0.0f}, {0.95f, 1.0f}}},
        {1080, 2340, {0, 90, 1080, 2160}, true, {{0.0f, 90.0f / 2340}, {1.0f, 2250.0f / 2340}}},
        {2160, 1080, {0, 0, 2160, 1080}, false, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
        {2159, 1080, {0, 0, 2159, 1080}, true, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(SafeAreaBounds::MovesButtons(c.w, c.h), c.movesButtons);
        // Starting from anchors that span the whole screen, the result is the safe area itself in
        // fractions: 90 / 2340 to (90 + 2160) / 2340 in the tall case.
        const auto clamped = SafeAreaBounds::ClampToSafeArea({{0.0f, 0.0f}, {1.0f, 1.0f}}, c.safe, c.w, c.h);
        EXPECT_NEAR(clamped.min.x, c.expected.min.x, 1e-6f);
        EXPECT_NEAR(clamped.min.y, c.expected.min.y, 1e-6f);
        EXPECT_NEAR(clamped.max.x, c.expected.max.x, 1e-6f);
        EXPECT_NEAR(clamped.max.y, c.expected.max.y, 1e-6f);
    }
    // Anchors already inside stay as they are.
    const SafeAreaBounds::Anchors inside{{0.2f, 0.3f}, {0.6f, 0.7f}};
    EXPECT_EQ(SafeAreaBounds::ClampToSafeArea(inside, {120, 0, 2160, 1080}, 2400, 1080), inside);
}

// Ten units a character; at a width of 35 three characters fit and the fourth overflows.
TEST(WrapTextMeshWalk, CharactersAndWords) {
    // The lookup answers for a line break as well, so an existing break also adds ten to the sum.
    const auto tenEach = [](char32_t) { return std::optional<float>(10.0f); };
    struct Case {
        const char* name;
        std::string text;
        // A character overflows when the sum reaches this width, not only when it passes it: at 30
        // the third character makes exactly 30 and is already cut.
        float width;
        // Overflow on a line before the last inserts a break; on the last one it cuts the rest and
        // adds the ellipsis, without going back to a space.
        int lines;
        // For "ab cdefg" at 35, c brings the sum to 40, so the space becomes the break and c
        // starts the new line with 10. Then d and e make 30, f overflows, and the second line ends
        // as "cde" with the ellipsis.
        std::string expected;
    } cases[] = {
        {"fits", "abc", 35, 1, "abc"},
        {"one line cut", "abcdef", 35, 1, "abc\u2026"},
        {"reaching the width exactly cuts", "abcd", 30, 1, "ab\u2026"},
        {"two lines: break then cut", "abcdefgh", 35, 2, "abc\ndef\u2026"},
        {"two lines: second fits", "abcdef", 35, 2, "abc\ndef"},
        {"characters, not bytes", "あいうえお", 35, 1, "あいう\u2026"},
        {"existing breaks do not reset the sum", "ab\ncdef", 35, 2, "ab\n\ncde\u2026"},
        {"empty", "", 35, 1, ""},
        // Words: a line breaks at its last space, which the break replaces.
        {"the space before the overflow takes the break", "ab cd", 35, 2, "ab\ncd"},
        {"the last of several spaces", "a b cdef", 55, 2, "a b\ncdef"},
        {"an overflowing space is the break", "abc de", 35, 2, "abc\nde"},
        {"the moved word counts for the new line", "ab cdefg", 35, 2, "ab\ncde\u2026"},
        {"a word wider than a line breaks inside", "abcdefg hi", 35, 3, "abc\ndef\ng h\u2026"},
        {"a word wider than a line after a short one", "a bcdefgh", 35, 3, "a\nbcd\nefg\u2026"},
        {"no space: the walk as before", "あいうえおか", 35, 2, "あいう\nえおか"},
        {"mixed text, a line with a space", "あい VRで", 35, 2, "あい\nVRで"},
        {"mixed text, a line without one", "あいうえ VR", 35, 3, "あいう\nえ\nVR"},
        {"the last line cuts at the character", "ab cd ef", 35, 1, "ab \u2026"},
        {"the second line cuts at the character", "ab cd ef gh", 35, 2, "ab\ncd \u2026"},
        {"a leading space is no break", " abcd", 35, 2, " ab\ncd"},
        {"a space before an existing break is not used", "a b\ncde", 55, 2, "a b\nc\nde"},
        {"fitting text keeps its spaces", "a b", 35, 1, "a b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapTextMesh::WrapText(c.text, c.width, c.lines, tenEach), c.expected) << c.name;
    }
}

TEST(WrapTextMeshWalk, UnknownCharacterIsLoggedAndCountsNothing) {
    // Earlier entries are dropped so that the check below can only be met by this call.
    Log::ClearHistory();
    const auto lookup = [](char32_t c) { return c == U'?' ? std::nullopt : std::optional<float>(10.0f); };
    // The question marks stay in the text but add no width: a and b make 20, and c reaches 30,
    // past 25, so the cut falls before c.
    EXPECT_EQ(WrapTextMesh::WrapText("a?b?c", 25, 1, lookup), "a?b?\u2026");
    EXPECT_TRUE(Log::Contains("GetCharacterInfo Error"));
}

}  // namespace
}  // namespace vr360
