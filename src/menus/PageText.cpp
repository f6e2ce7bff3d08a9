/*
 * Splits a page's text at its blank lines and turns each section into blocks, one for each line.
 * ParsePageText trims and gathers lines until a blank one, then AddSection decides the kind of
 * each by its place and its marker.
 */
#include "menus/PageText.h"

#include <sstream>

namespace vr360 {

namespace {
std::string Trim(const std::string& line) {
    // The carriage return is stripped too, so files with Windows line ends still show their blank
    // lines as empty.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

void AddSection(const std::vector<std::string>& lines, std::vector<PageBlock>& blocks) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PageBlock block;
        block.startsSection = i == 0;
        const std::string& line = lines[i];
        // The heading test comes before the bullet test, so the first line of a longer section is
        // a heading even when it starts with "- ", and keeps its marker.
        if (i == 0 && lines.size() > 1) {
            block.kind = PageBlock::Kind::Heading;
            block.text = line;
        } else if (line.rfind("- ", 0) == 0) {
            block.kind = PageBlock::Kind::Bullet;
            block.text = Trim(line.substr(2));
        } else {
            block.text = line;
        }
        blocks.push_back(std::move(block));
    }
}
}  // namespace

std::vector<PageBlock> ParsePageText(const std::string& text) {
    std::vector<PageBlock> blocks;
    std::vector<std::string> section;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = Trim(raw);
        if (line.empty()) {
            // An empty section adds no blocks, so several blank lines in a row act as one.
            AddSection(section, blocks);
            section.clear();
        } else {
            section.push_back(line);
        }
    }
    // The last section may end with the text, without a blank line to close it.
    AddSection(section, blocks);
    return blocks;
}

}  // namespace vr360
