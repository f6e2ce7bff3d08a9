#pragma once
// PrintableText: text from outside (a request path, a catalogue title) made safe to print on
// one line of a log or a terminal. Control characters (C0, DEL and the C1 range U+0080-U+009F,
// which some terminals take as escape sequences) are written as \xHH or \u00HH, and a backslash
// as "\\", so that a printed line cannot be split, overwritten or turned into terminal commands
// and the escapes cannot be confused with text that looked like one. Other UTF-8 passes as is.
// Any thread; plain values.

#include <string>
#include <string_view>

namespace vr360 {

std::string EscapeControlCharacters(std::string_view text);

}  // namespace vr360
