// `vr360 --open LINK`, run as a person runs it, against the demo catalogue: a streamed movie
// opens at the linked time and heading, C writes the view as a link that reads back, Back leads
// to the content's channel; a content that only downloads opens its list on its card; an
// installed one plays from the disk; a link to nothing starts at the menu and says why; a link
// that cannot be read is refused before anything starts.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ViewLink.h"
#include "support/EngineTestSupport.h"
#include "support/RunProcess.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

class OpenLinkTest : public ::testing::Test {
protected:
    test::ProcessResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", mData.Path().string(), "--demo"});
        // The demo catalogue starts, the link is looked up and a movie streams: generous on a
        // loaded machine.
        return test::RunProcess(test::BuildArtifact("src/vr360"), args, 240);
    }
    test::ProcessResult RunScript(const std::string& script, std::vector<std::string> args) {
        const fs::path file = mData.Path() / ("script" + std::to_string(mScripts++) + ".txt");
        std::ofstream(file) << script;
        args.insert(args.end(), {"--offscreen", "--fixed-step", "--script", file.string()});
        return Run(args);
    }
    std::string Log() {
        std::ifstream in(mData.Path() / "vr360.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    test::TempDir mData;
    int mScripts = 0;
};

TEST_F(OpenLinkTest, AStreamedMovieOpensAtTheLinkedTimeAndHeadingAndBackLeadsToItsChannel) {
    const auto r = RunScript(
        "until scene MoviePlayer 60\nuntil PlayControlButton 60\nframes 5\nkey c 3\nframes 2\nkey back 3\nuntil scene ContentList 30\n"
        "until ListItem 30\nquit\n",
        {"--open", "101?t=4&yaw=120&pitch=-15&fov=50"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log();
    EXPECT_NE(log.find("Player: opened the linked view 101?t=4&yaw=120&pitch=-15&fov=50"), std::string::npos) << log;
    // The copied link: this content in its channel (found through the channel list), the
    // time played on from 20 s, the heading and pitch the link asked, its field of view.
    std::smatch copied;
    ASSERT_TRUE(std::regex_search(log, copied, std::regex("link to this view[^:]*: vr360 --open '([^']+)' --channel '1'")))
        << log;
    const ViewLinkParse back = ParseViewLink(copied[1].str());
    ASSERT_TRUE(back.link.has_value()) << back.error;
    EXPECT_EQ(back.link->contentId, "101");
    ASSERT_TRUE(back.link->seconds.has_value());
    EXPECT_GE(*back.link->seconds, 3.5);
    EXPECT_LT(*back.link->seconds, 10.0);
    EXPECT_NEAR(back.link->yaw.value_or(0.0), 120.0, 0.2);
    EXPECT_NEAR(back.link->pitch.value_or(0.0), -15.0, 0.2);
    EXPECT_NEAR(back.link->fov.value_or(0.0), 50.0, 0.01);
}

TEST_F(OpenLinkTest, AContentThatOnlyDownloadsOpensItsListWithItsCard) {
    const auto r = RunScript(
        "until scene ContentList 60\nuntil ListItem 30\nwait 1\nexpect scene ContentList\n"
        "expect text ListItem[2]/ListItemBackgroundGradation/Title Old town walking tour\n"
        "expect exists ListItem[2]/ListItemBackgroundGradation/ContentDLButton\nquit\n",
        {"--open", "103", "--channel", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(Log().find("plays once downloaded; its card offers the download"), std::string::npos);
}

TEST_F(OpenLinkTest, AnInstalledContentPlaysFromTheDisk) {
    const auto installed = Run({"install", "102"});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const auto r = RunScript("until scene SlideshowPlayer 60\nquit\n", {"--open", "102?yaw=-90"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(Log().find("Player: opened the linked view 102?yaw=-90"), std::string::npos);
}

TEST_F(OpenLinkTest, ALinkToNothingStartsAtTheMenuAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--open", "999"}, "vr360: --open \"999\": there is no such content in any channel; starting at the menu"},
        {{"--open", "101", "--channel", "2"}, "there is no such content in channel 2; starting at the menu"},
        {{"--open", "101", "--channel", "x"}, "--channel must be a 32-bit integer, not \"x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const auto r = RunScript("frames 5\nexpect scene Menu\nquit\n", c.args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST_F(OpenLinkTest, ALinkThatCannotBeReadIsRefusedBeforeAnythingStarts) {
    for (const char* link : {"101?zoom=2", "../x", "101?t=-4"}) {
        SCOPED_TRACE(link);
        const auto r = Run({"--offscreen", "--open", link});
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("vr360: --open: "), std::string::npos) << r.output;
    }
    const auto alone = Run({"--offscreen", "--channel", "1"});
    EXPECT_EQ(alone.exitCode, 2) << alone.output;
}

}  // namespace
}  // namespace vr360
