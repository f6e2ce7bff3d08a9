#pragma once
// PrintableText: text from outside (a request path, a catalogue title) made safe to print on
// one line of a log or a terminal. Control characters (C0, DEL and the C1 range U+0080-U+009F,
// which some terminals take as escape sequences) are written as \xHH or \u00HH, the
// bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and
// the Unicode line and paragraph separators (U+2028, U+2029) as \uHHHH, and a backslash as
// "\\", so that a printed line cannot be split, reordered, overwritten or turned into terminal
// commands and the escapes cannot be confused with text that looked like one. Other UTF-8
// passes as is.
// Any thread; plain values.

#include <string>
#include <string_view>

namespace vr360 {

std::string EscapeControlCharacters(std::string_view text);
// True when `text` holds a character that EscapeControlCharacters writes as an escape (a
// backslash alone does not count).
bool HasControlCharacters(std::string_view text);

// JSON text (as the JSON library writes it, C0 controls escaped already) with the characters
// that library leaves raw but a terminal acts on (DEL, U+0080-U+009F, the bidirectional
// formatting characters and the line and paragraph separators) as \uHHHH: in JSON that is the
// same character, so the document means what it meant and prints safely.
std::string EscapeJsonForTerminal(std::string_view json);

}  // namespace vr360
