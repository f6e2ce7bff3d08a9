/*
 * Checks and case-folds UTF-8 text by walking it one code point at a time. IsValidUtf8 and
 * FoldCase share the same loop: Decode reads at the cursor and moves it past the sequence, and a
 * nullopt ends the walk. FoldCase also passes each code point through Fold and appends the result
 * with Encode.
 */
#include "engine/storage/EntryNames.h"

#include <cstdint>
#include <optional>

namespace vr360 {

namespace {

// Decodes the code point at `at`, advancing it; nullopt at a malformed sequence.
std::optional<char32_t> Decode(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes. It catches overlong forms: C0 AF decodes to
    // 0x2F, below 0x80, and is refused.
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is never read past it.
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: C3 89 gives (0x03 << 6) | 0x09 = 0xC9, which is É.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    at += length;
    return value;
}

// Does not check its input: it relies on code points that Decode accepted, or that Fold derived
// from them.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Maps one code point to one, so ß stays ß. In the paired ranges the upper-case letter is even in
// some and odd in others, hence the changing parity tests. Code points between the ranges, such as
// 0x130 and 0x131 (the Turkish i letters), stay as they are.
char32_t Fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if ((c >= 0xC0 && c <= 0xDE) && c != 0xD7) return c + 0x20;      // Latin-1 À..Þ, not ×
    if (c >= 0x100 && c <= 0x12F && c % 2 == 0) return c + 1;        // Latin Extended-A pairs
    if (c >= 0x132 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;                                     // Ÿ
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;     // Greek Α..Ϋ
    if (c == 0x3C2) return 0x3C3;                                    // final sigma
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;                   // Cyrillic А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;                   // Cyrillic Ѐ..Џ
    return c;
}

}  // namespace

bool EntryNames::IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!Decode(text, at)) return false;
    }
    return true;
}

std::string EntryNames::FoldCase(std::string_view text) {
    std::string out;
    // Enough for the whole result, since each mapping in Fold keeps the UTF-8 length of its
    // letter.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> c = Decode(text, at);
        // Drops what was folded so far: the caller gets the input whole, not half folded.
        if (!c) return std::string(text);
        Encode(Fold(*c), out);
    }
    return out;
}

}  // namespace vr360
