// Links to an exact view: what is read from them, what is kept in range, what is refused and
// why, and that a written link reads back as the view it was written from.

#include <gtest/gtest.h>

#include "core/ViewLink.h"

namespace vr360 {
namespace {

TEST(ViewLinkTest, FieldsAreReadKeptInRangeOrRefused) {
    struct Case {
        const char* text;
        const char* error;  // a piece of the reason, "" when the link reads
        const char* id;
        std::optional<double> t, yaw, pitch, fov;
    };
    const Case cases[] = {
        {"12", "", "12", {}, {}, {}, {}},
        {"12?t=75.5&yaw=130&pitch=-10&fov=60", "", "12", 75.5, 130.0, -10.0, 60.0},
        {"c-7?fov=55&t=3", "", "c-7", 3.0, {}, {}, 55.0},  // any order, any subset
        {"12?", "", "12", {}, {}, {}, {}},
        {"12?yaw=190", "", "12", {}, -170.0, {}, {}},      // wrapped
        {"12?yaw=-540", "", "12", {}, -180.0, {}, {}},
        {"12?pitch=95&fov=10", "", "12", {}, {}, 85.0, 30.0},  // clamped
        {"12?pitch=-95&fov=150", "", "12", {}, {}, -85.0, 90.0},
        {"", "names no content", "", {}, {}, {}, {}},
        {"?t=3", "names no content", "", {}, {}, {}, {}},
        {"../etc", "refused", "", {}, {}, {}, {}},
        {"a/b?t=1", "refused", "", {}, {}, {}, {}},
        {"12?zoom=2", "field \"zoom\"", "", {}, {}, {}, {}},
        {"12?t=1&t=2", "t twice", "", {}, {}, {}, {}},
        {"12?t=-1", "no time", "", {}, {}, {}, {}},
        {"12?t=abc", "no time", "", {}, {}, {}, {}},
        {"12?yaw=", "no number", "", {}, {}, {}, {}},
        {"12?yaw=nan", "no number", "", {}, {}, {}, {}},
        {"12?pitch=1e999", "no number", "", {}, {}, {}, {}},
        {"12?fov", "no number", "", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ViewLinkParse parsed = ParseViewLink(c.text);
        if (*c.error) {
            EXPECT_FALSE(parsed.link.has_value());
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            continue;
        }
        ASSERT_TRUE(parsed.link.has_value()) << parsed.error;
        EXPECT_EQ(parsed.link->contentId, c.id);
        EXPECT_EQ(parsed.link->seconds, c.t);
        EXPECT_EQ(parsed.link->yaw, c.yaw);
        EXPECT_EQ(parsed.link->pitch, c.pitch);
        EXPECT_EQ(parsed.link->fov, c.fov);
    }
}

TEST(ViewLinkTest, AWrittenLinkReadsBackAsTheViewItWasWrittenFrom) {
    ViewLink view;
    view.contentId = "101";
    view.seconds = 75.43;
    view.yaw = -32.06;
    view.pitch = 0.0;
    view.fov = 60.0;
    EXPECT_EQ(view.Format(), "101?t=75.4&yaw=-32.1&pitch=0&fov=60");
    const ViewLinkParse back = ParseViewLink(view.Format());
    ASSERT_TRUE(back.link.has_value()) << back.error;
    EXPECT_NEAR(*back.link->seconds, 75.4, 1e-9);
    EXPECT_NEAR(*back.link->yaw, -32.1, 1e-9);
    EXPECT_EQ(ViewLink{"7"}.Format(), "7");
}

}  // namespace
}  // namespace vr360
