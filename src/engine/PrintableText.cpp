/*
 * Finds or rewrites the characters that a terminal would act on, in one left-to-right pass over
 * the UTF-8 bytes. The public functions share one helper that recognises the bidirectional and
 * separator characters, and both escapers share another that writes them. The JSON escaper copies
 * backslashes and bytes below 0x20 as they are, while the general one escapes both. Malformed
 * UTF-8 is not rejected: bytes that match no pattern are copied through.
 */
#include "engine/PrintableText.h"

namespace vr360 {
namespace {

// The length of a bidirectional formatting character or a Unicode line or paragraph separator
// at `at` (its UTF-8 bytes), or 0. Printed raw, these reorder or split what a terminal shows:
// U+202E makes "exe.txt" read "txt.exe".
std::size_t BidiControlLength(std::string_view text, std::size_t at) {
    // Positions past the end read as 0, which matches no pattern, so a sequence cut off at the end
    // gives length 0.
    const auto byte = [&](std::size_t k) { return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u; };
    if (byte(0) == 0xd8 && byte(1) == 0x9c) return 2;  // U+061C arabic letter mark
    if (byte(0) != 0xe2) return 0;
    const unsigned b1 = byte(1), b2 = byte(2);
    if (b1 == 0x80 && (b2 == 0x8e || b2 == 0x8f)) return 3;  // U+200E, U+200F
    if (b1 == 0x80 && b2 >= 0xa8 && b2 <= 0xae) return 3;    // U+2028-U+202E
    if (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9) return 3;    // U+2066-U+2069
    return 0;
}

// `length` must come from BidiControlLength at the same position, because the bytes here are read
// without a bounds check.
void AppendBidiEscape(std::string& out, std::string_view text, std::size_t at, std::size_t length) {
    static const char* kHex = "0123456789abcdef";
    const auto byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(text[at + k])); };
    const unsigned code = length == 2 ? 0x061c : ((byte(0) & 0x0fu) << 12) | ((byte(1) & 0x3fu) << 6) | (byte(2) & 0x3fu);
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) < 0xa0)
            return true;
        if (BidiControlLength(text, i) > 0) return true;
    }
    return false;
}

std::string EscapeJsonForTerminal(std::string_view json) {
    static const char* kHex = "0123456789abcdef";
    const std::string_view text = json;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else if (c == 0x7f) {
            out += "\\u007f";
        } else if (const std::size_t length = BidiControlLength(text, i); length > 0) {
            AppendBidiEscape(out, text, i, length);
            // The loop's own increment steps over the last byte.
            i += length - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EscapeControlCharacters(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Text that already reads \x1b comes out as \\x1b, distinct from the escape of a real 1b
        // byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            // U+0080-U+009F in UTF-8.
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kHex[code >> 4];
            out += kHex[code & 15];
        } else if (const std::size_t length = BidiControlLength(text, i); length > 0) {
            AppendBidiEscape(out, text, i, length);
            i += length - 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace vr360
