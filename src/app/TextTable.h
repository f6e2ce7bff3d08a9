#pragma once
// TextTable: the tables of the command line (channels, contents, installed): columns padded by
// the width the text takes on a terminal, so a row of kanji lines up with a row of Latin text,
// two spaces between columns and none after the last.
//
// Plain function; the cells must already be printable (see PrintableText.h).

#include <ostream>
#include <string>
#include <vector>

namespace vr360 {

// `rows` starts with the header.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace vr360
