#pragma once
// DisplayWidth: how many columns of a terminal a UTF-8 text takes, for tables that line up.
// East Asian wide and fullwidth characters (kanji, kana, hangul, fullwidth forms, most emoji)
// take two columns, combining marks and zero-width characters none, every other character one.
// The ranges follow Unicode's East Asian Width property closely enough for catalogue texts; a
// terminal with other rules for a rare character may differ by a column.
//
// Pure functions; any thread.

#include <cstddef>
#include <string_view>

namespace vr360 {

int CharacterColumns(char32_t c);
std::size_t DisplayWidth(std::string_view utf8);

}  // namespace vr360
