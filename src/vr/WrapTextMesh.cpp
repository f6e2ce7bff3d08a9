/*
 * Breaks a text mesh's string into lines by measured character widths and ends it with an ellipsis
 * when the lines run out. Wrap reads the text and font from the mesh and passes a width lookup to
 * WrapText, which needs no mesh itself. The text is decoded to whole code points first, so a break
 * never splits a multi-byte character, and encoded again at the end.
 */
#include "vr/WrapTextMesh.h"

#include "engine/Log.h"
#include "engine/text/TextMesh.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {
namespace {

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a stray
        // continuation byte or an invalid lead.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(U'\uFFFD');  // a broken byte stands for one unknown character
            ++i;
            continue;
        }
        // The mask strips the length bits, and each further byte adds six. E3 83 86 starts with 3,
        // becomes 0xC3, then U+30C6.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is skipped, so a valid character right after it is still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

// With advances of 10, maxWidth 25 and lineNum 2, "ABCDEFG" reaches 30 at C, which moves to line
// two; E reaches 30 again with no line left, so the result is "AB\nCD…". A line whose width equals
// maxWidth already breaks.
std::string WrapTextMesh::WrapText(const std::string& text, float maxWidth, int lineNum, const AdvanceLookup& advance) {
    std::u32string s = DecodeUtf8(text);
    int line = 1;
    float sum = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto width = advance ? advance(s[i]) : std::nullopt;
        if (!width) Log::Info("GetCharacterInfo Error");
        // A character without a known width stays in the text and counts as zero.
        sum += width.value_or(0.0f);
        if (sum >= maxWidth) {
            if (line >= lineNum) {
                s.erase(i);
                s.push_back(U'\u2026');
                break;
            }
            // The break goes before this character, which then counts for the new line.
            s.insert(i, 1, U'\n');
            ++line;
            // i now stands on the inserted newline, so the loop's increment lands on the moved
            // character and measures it afresh.
            sum = 0.0f;
        }
    }
    return EncodeUtf8(s);
}

void WrapTextMesh::Start() {
    if (IsWrapOnStart) Wrap(WrapWidth);
}

void WrapTextMesh::Wrap(float MaxWidth) {
    Log::Info("テキスト修正：" + GetSceneObject()->GetName());
    TextMesh* mesh = GetSceneObject()->GetComponent<TextMesh>();
    if (!mesh) {
        Log::Error("TextMesh component not found.");
        return;
    }
    const FontPtr font = mesh->GetFont();
    const int size = mesh->EffectiveFontSize();
    const FontStyle style = mesh->GetFontStyle();
    const auto advance = [&font, size, style](char32_t c) -> std::optional<float> {
        // With no font every width is missing, so for a positive MaxWidth no break is added.
        if (!font) return std::nullopt;
        return font->GetAdvance(c, size, style);
    };
    mesh->SetText(WrapText(mesh->GetText(), MaxWidth, LineNum, advance));
}

}  // namespace vr360
