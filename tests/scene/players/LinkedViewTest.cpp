// The command line the C key writes: whatever the catalogue's ids hold, a shell that runs the
// pasted line hands vr360 exactly the link and the channel, and runs nothing else.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vr360
