// The channel-id rule shared by the content list, the library commands and vr360-server's
// check: a decimal 32-bit integer, the whole text and nothing else.

#include <gtest/gtest.h>

#include "service/ChannelId.h"

namespace vr360 {
namespace {

TEST(ChannelIdTest, OnlyAWholeDecimal32BitIntegerIsAChannelId) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> id;
    };
    const Case cases[] = {
        {"1", 1},
        {"0", 0},
        {"007", 7},
        {"-5", -5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"x", std::nullopt},
        {"3\nerror", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseChannelId(c.text), c.id) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vr360
