// ParseJson's nesting limit: brackets inside strings never count, and no string's escapes
// (an escaped quote, an escaped backslash before the closing quote) can hide real nesting
// behind it.

#include <string>

#include <gtest/gtest.h>

#include "engine/net/JsonReader.h"

namespace vr360 {
namespace {

std::string Nested(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(JsonReaderTest, OnlyBracketsOutsideStringsCountTowardsTheNestingLimit) {
    struct Case {
        const char* name;
        std::string text;
        bool refused;
    };
    const std::string deep = Nested(kMaxJsonDepth, "1");
    const std::string tooDeep = Nested(kMaxJsonDepth + 1, "1");
    const Case cases[] = {
        {"at the limit", deep, false},
        {"one past it", tooDeep, true},
        {"brackets in a string", "[\"" + std::string(1000, '[') + std::string(1000, '{') + "\"]", false},
        {"at the limit, strings with brackets and escaped quotes inside",
         Nested(kMaxJsonDepth - 1, "[\"[\\\"[\",\"{\\\\\"]"), false},
        {"too deep after an escaped quote", "[\"a\\\"b\"," + tooDeep + "]", true},
        {"too deep after a string that ends in an escaped backslash", "[\"a\\\\\"," + tooDeep + "]", true},
        {"too deep after a string of escaped backslashes", "[\"\\\\\\\\\\\\\"," + tooDeep + "]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto document = ParseJson(c.text, error);
        EXPECT_EQ(!document, c.refused) << error;
        EXPECT_EQ(error == JsonTooDeepError(kMaxJsonDepth), c.refused) << error;
    }
}

}  // namespace
}  // namespace vr360
