#pragma once
// The plain-text form of the help and licence-notice pages, read into blocks to lay out.
//
// Sections are separated by blank lines. In a section of more than one line the first line is
// its heading; a line that starts with "- " is a bullet item (the marker is dropped), any other
// line a paragraph. A section of one line is a paragraph (an introduction, say).
//
// Threads: any (plain functions on strings).

#include <string>
#include <vector>

namespace vr360 {

struct PageBlock {
    enum class Kind { Heading, Paragraph, Bullet };
    Kind kind = Kind::Paragraph;
    std::string text;
    // The first block of its section (the layout leaves more room above it).
    bool startsSection = false;
    friend bool operator==(const PageBlock&, const PageBlock&) = default;
};

std::vector<PageBlock> ParsePageText(const std::string& text);

}  // namespace vr360
