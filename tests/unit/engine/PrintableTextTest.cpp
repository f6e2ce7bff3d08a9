// Text from outside made safe for a terminal line, and the columns a text takes there.

#include <gtest/gtest.h>

#include "engine/PrintableText.h"
#include "engine/text/DisplayWidth.h"

namespace vr360 {
namespace {

TEST(PrintableText, ControlAndBidiCharactersAreEscapedOtherTextPasses) {
    struct Case {
        const char* name;
        // Some literals are split, as in "\xc2\x9b" "b", because a hex escape would otherwise take
        // the following b as another digit.
        std::string text, expected;
    } cases[] = {
        {"plain and Japanese", "Seasons 日本の四季 été", "Seasons 日本の四季 été"},
        {"C0, DEL, backslash", "a\x1b[2Jb\x7f\\", "a\\x1b[2Jb\\x7f\\\\"},
        {"C1", "a\xc2\x9b" "b", "a\\u009bb"},
        {"right-to-left override", "evil\xe2\x80\xaetxt.exe", "evil\\u202etxt.exe"},
        {"embeddings and pop", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"isolates", "\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
        {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        {"line and paragraph separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
        {"neighbours pass", "\xe2\x80\x94\xe2\x80\xa6\xe2\x81\xa5", "\xe2\x80\x94\xe2\x80\xa6\xe2\x81\xa5"},
        {"a cut sequence passes", "a\xe2\x80", "a\xe2\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControlCharacters(c.text), c.expected) << c.name;
}

TEST(PrintableText, JsonKeepsItsMeaningAndLosesWhatATerminalActsOn) {
    EXPECT_EQ(EscapeJsonForTerminal("\"a\xe2\x80\xae" "b\xc2\x85\x7f é\\n\""), "\"a\\u202eb\\u0085\\u007f é\\n\"");
}

// Halfwidth katakana count one column each and fullwidth letters two; "🌍x" is 2 + 1 = 3.
TEST(DisplayWidth, WideCharactersTakeTwoColumnsMarksNone) {
    struct Case {
        const char* text;
        std::size_t columns;
    } cases[] = {{"", 0},          {"Movies", 6},    {"日本の四季", 10}, {"ｶﾀｶﾅ", 4},   {"ＡＢ", 4},
                 {"e\xcc\x81", 1}, {"한국", 4},       {"🌍x", 3},          {"é", 1},      {"\xe2\x80\x8b", 0}};
    for (const Case& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.columns) << c.text;
}

}  // namespace
}  // namespace vr360
