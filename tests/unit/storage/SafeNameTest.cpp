/*
 * Runs one table of names through the check for a single component and the check for a relative
 * path, then requires the join functions to accept exactly the names their checks accept. A check
 * returns an empty optional for a name it accepts and otherwise a text naming the broken rule. The
 * second test fixes the exact form of quoted names, which the first uses as trace labels.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/SafeName.h"

namespace vr360 {
namespace {

using namespace std::string_literals;

struct NameCase {
    // A std::string rather than a C string, so that the row with an embedded NUL keeps all 8 of
    // its bytes.
    std::string name;
    // The rule each mode reports ("" when the name is safe in that mode); matched as a substring.
    const char* asComponent;
    const char* asRelativePath;
};

TEST(SafeName, OneTableForBothModes) {
    // Some names break several rules, and the rows fix which one is reported: "..\x" gives the
    // leading dot, not the backslash, and "a/.hidden" as a component gives the slash, not the dot.
    const NameCase cases[] = {
        {"thumb.png", "", ""},
        {"c-0042", "", ""},
        {"サムネイル.jpg", "", ""},            // UTF-8 is a name like any other
        {"a b (1).zip", "", ""},
        {"photos/01.jpg", "\"/\"", ""},
        {"deep/er/still.txt", "\"/\"", ""},
        {"", "empty name", "empty name"},
        {".", "is no name", "is no name"},
        {"..", "is no name", "is no name"},
        {".hidden", "leading \".\"", "leading \".\""},
        {"..x", "leading \".\"", "leading \".\""},
        {"a/.hidden", "\"/\"", "leading \".\""},
        {"../x", "\"/\"", "\"..\" is no name"},
        {"a/../../x", "\"/\"", "\"..\" is no name"},
        {"a/./b", "\"/\"", "\".\" is no name"},
        {"a//b", "\"/\"", "empty name"},
        {"a/", "\"/\"", "empty name"},
        {"/abs", "\"/\"", "absolute path"},
        {"/", "\"/\"", "absolute path"},
        {"C:evil", "", "drive letter"},        // a colon is no separator here, only a drive
        {"c:/windows/x", "\"/\"", "drive letter"},
        {"a:b", "", "drive letter"},
        {"ab:c", "", ""},
        {"a\\b", "backslash", "backslash"},
        {"..\\x", "leading \".\"", "leading \".\""},
        {"\\\\server\\share", "backslash", "backslash"},
        {"nul\0byte"s, "NUL", "NUL"},
        {"line\nbreak", "control character", "control character"},
        {"tab\there", "control character", "control character"},
        {"del\x7f", "control character", "control character"},
        {"esc\x1b[31m", "control character", "control character"},
        {"a/b\x01/c", "\"/\"", "control character"},
        {"trailing.", "", ""},
        {"é\xff", "", ""},                     // other high bytes pass; the file system decides
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(SafeName::Quote(c.name));
        const auto component = SafeName::CheckComponent(c.name);
        const auto relative = SafeName::CheckRelativePath(c.name);
        if (*c.asComponent) {
            // ASSERT leaves the test here, so the next line never dereferences an empty optional.
            ASSERT_TRUE(component.has_value());
            EXPECT_NE(component->find(c.asComponent), std::string::npos) << *component;
        } else {
            // The streamed message is evaluated only if the expectation fails, and then the
            // optional holds a value.
            EXPECT_FALSE(component.has_value()) << *component;
        }
        if (*c.asRelativePath) {
            ASSERT_TRUE(relative.has_value());
            EXPECT_NE(relative->find(c.asRelativePath), std::string::npos) << *relative;
        } else {
            EXPECT_FALSE(relative.has_value()) << *relative;
        }
        // The join forms agree with the checks and never leave the directory.
        EXPECT_EQ(SafeName::JoinComponent("/data/Thumbnails", c.name).has_value(), !component.has_value());
        const auto joined = SafeName::JoinRelative("/data/staging", c.name);
        EXPECT_EQ(joined.has_value(), !relative.has_value());
        if (joined) {
            // Normalising comes first so that ".." parts take effect: "/data/staging/a/../../x"
            // would become "/data/x" and fail. rfind from position 0 is a prefix test.
            EXPECT_EQ(joined->lexically_normal().string().rfind("/data/staging/", 0), 0u) << joined->string();
        }
    }
}

TEST(SafeName, QuoteShowsHostileBytesWithoutBreakingTheLine) {
    EXPECT_EQ(SafeName::Quote("ok.png"), "\"ok.png\"");
    // A control byte becomes \x and two upper-case hex digits, so the quoted name stays on one
    // line.
    EXPECT_EQ(SafeName::Quote("a\nb"), "\"a\\x0Ab\"");
    EXPECT_EQ(SafeName::Quote("q\"\\"), "\"q\\\"\\\\\"");
    EXPECT_EQ(SafeName::Quote("nul\0"s), "\"nul\\x00\"");
}

}  // namespace
}  // namespace vr360
