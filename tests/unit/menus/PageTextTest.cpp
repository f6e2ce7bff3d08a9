// The page text read into headings, paragraphs and bullet items: what the help and licence pages
// are laid out from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/MenuPageTexts.h"
#include "menus/PageText.h"

namespace vr360 {
namespace {

using Kind = PageBlock::Kind;

TEST(PageTextTest, SectionsGiveHeadingsParagraphsAndBullets) {
    struct Case {
        std::string name, text;
        std::vector<PageBlock> blocks;
    };
    const std::vector<Case> cases{
        {"a one-line section is a paragraph", "Intro line.\n\nTitle\nBody.",
         {{Kind::Paragraph, "Intro line.", true}, {Kind::Heading, "Title", true}, {Kind::Paragraph, "Body.", false}}},
        {"bullets lose their marker, other lines stay paragraphs",
         "Players\n- Movie: play.\n-  Tour: walk.\nAfter the list.",
         {{Kind::Heading, "Players", true},
          {Kind::Bullet, "Movie: play.", false},
          {Kind::Bullet, "Tour: walk.", false},
          {Kind::Paragraph, "After the list.", false}}},
        {"several blank lines, spaces and CRLF end one section", "A\r\nB\r\n \r\n\r\nC\nD\n\n\n",
         {{Kind::Heading, "A", true}, {Kind::Paragraph, "B", false}, {Kind::Heading, "C", true}, {Kind::Paragraph, "D", false}}},
        {"a hyphen inside a word is no bullet", "Terms\n-nothing- here",
         {{Kind::Heading, "Terms", true}, {Kind::Paragraph, "-nothing- here", false}}},
        {"nothing", "\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParsePageText(c.text), c.blocks);
    }
}

TEST(PageTextTest, TheShippedPagesHaveSectionsWithHeadings) {
    for (const char* page : {kHelpPageText, kLicensePageText}) {
        int headings = 0;
        for (const PageBlock& block : ParsePageText(page)) {
            if (block.kind == Kind::Heading) {
                ++headings;
                // A heading is a title, not a sentence that lost its body.
                EXPECT_LT(block.text.size(), 80u) << block.text;
            }
        }
        EXPECT_GE(headings, 4);
    }
}

}  // namespace
}  // namespace vr360
