// The links the C key writes: whatever the catalogue's ids hold, a shell that runs the
// pasted command line hands vr360 exactly the link and the channel, and runs nothing else; the
// browser's page address gives the page back the same content, view and channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "players/LinkedView.h"
#include "support/RunProcess.h"

namespace vr360 {
namespace {

TEST(LinkedViewCommandLine, AShellGivesVr360TheLinkAndTheChannelAsTheyAre) {
    struct Case {
        const char* content;
        const char* channel;
    };
    const Case cases[] = {
        {"101", "1"},
        {"it's", "7 8"},
        {"a';exit 7;'", "$(exit 7)"},
        {"`id`", "\\'\"\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        ViewLink link;
        link.contentId = c.content;
        link.seconds = 75.0;
        link.yaw = 130.0;
        std::string line = LinkedView::CommandLine(link, std::string(c.channel));
        ASSERT_EQ(line.rfind("vr360 ", 0), 0u) << line;
        // The same words, each printed on a line of its own instead of run.
        line.replace(0, 5, "printf '%s\\n'");
        const test::ProcessResult shell = test::RunProcess("/bin/sh", {"-c", line});
        ASSERT_EQ(shell.exitCode, 0) << shell.output;
        EXPECT_EQ(shell.output, "--open\n" + link.Format() + "\n--channel\n" + c.channel + "\n");
    }
}

// The page reads its address's fields as a browser does: split at '&', each value
// percent-decoded; every catalogue id must come back whole, as one field.
TEST(LinkedViewPageLink, ThePageReadsBackTheContentTheViewAndTheChannelAsTheyAre) {
    const auto fields = [](const std::string& query) {
        std::map<std::string, std::string> out;
        std::size_t at = 0;
        while (at < query.size()) {
            const std::size_t end = std::min(query.find('&', at), query.size());
            const std::string field = query.substr(at, end - at);
            const std::size_t equals = field.find('=');
            std::string value;
            for (std::size_t i = equals + 1; i < field.size(); ++i) {
                if (field[i] == '%') {
                    value += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    value += field[i];
                }
            }
            EXPECT_TRUE(out.emplace(field.substr(0, equals), value).second) << query;
            at = end + 1;
        }
        return out;
    };
    const char* cases[][2] = {{"101", "1"}, {"a&t=9#x", "7 8"}, {"caf\xc3\xa9+%2F", "1&open=2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        ViewLink link;
        link.contentId = c[0];
        link.seconds = 75.0;
        link.pitch = -12.5;
        const std::string address = LinkedView::PageLink("https://host/vr/", link, std::string(c[1]));
        ASSERT_EQ(address.rfind("https://host/vr/?", 0), 0u) << address;
        const auto read = fields(address.substr(address.find('?') + 1));
        const std::map<std::string, std::string> expected = {
            {"open", c[0]}, {"t", "75"}, {"pitch", "-12.5"}, {"channel", c[1]}};
        EXPECT_EQ(read, expected) << address;
    }
    ViewLink bare;
    bare.contentId = "5";
    EXPECT_EQ(LinkedView::PageLink("https://host/", bare, std::nullopt), "https://host/?open=5");
}

}  // namespace
}  // namespace vr360
