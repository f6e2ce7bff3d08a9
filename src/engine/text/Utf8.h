#pragma once
// UTF-8 to code points and back. Malformed bytes decode as U+FFFD, one per bad byte, so text
// from the network never stops a layout.
//
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace vr360::Utf8 {

std::u32string Decode(std::string_view text);
std::string Encode(std::u32string_view codePoints);
std::string Encode(char32_t codePoint);

// The longest start of `text` of at most `maxBytes` bytes that splits no UTF-8 sequence.
std::string_view Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace vr360::Utf8
