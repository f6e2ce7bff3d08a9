/*
 * Pins the exact text that Description() builds for two DTOs: one line per field, in a fixed
 * order, with an unset field ending at its colon. Adding, renaming or moving a field in either
 * type changes these strings.
 */
#include <gtest/gtest.h>

#include "service/ChannelDto.h"
#include "service/ContentDto.h"

namespace vr360 {
namespace {

TEST(ChannelDto, DescriptionListsEveryFieldAndEndsNoneAtTheColon) {
    ChannelDto channel;
    channel.SetChannelID("7");
    channel.SetTitle("News");
    EXPECT_EQ(channel.Description(),
              " channel_id :7\n thumbnail_url :\n title :News\n summary :\n disp_order :");
    EXPECT_FALSE(channel.Summary().has_value());
}

TEST(ChannelDto, EmptyTextIsNotNone) {
    ChannelDto channel;
    // An empty string is a value, so the optional is engaged although nothing would be printed for
    // it.
    channel.SetSummary(std::string());
    EXPECT_TRUE(channel.Summary().has_value());
    EXPECT_EQ(*channel.Summary(), "");
}

TEST(ContentDto, DescriptionHasNineteenLinesInFieldOrder) {
    ContentDto content;
    content.SetContentID("c-1");
    content.SetContainer("box");
    content.SetPlayType("video");
    const std::string text = content.Description();
    // Nineteen lines joined by newlines hold 18 of them, because the last line has none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text,
              " channel_id :\n content_id :c-1\n thumbnail_url :\n title :\n author :\n dimention_type :\n"
              " disp_order :\n download_url :\n file_size :\n mark :\n open_date :\n close_date :\n"
              " play_time :\n play_type :video\n regist_date :\n stereoscopic :\n summary :\n streaming_url :\n"
              " container :box");
}

}  // namespace
}  // namespace vr360
