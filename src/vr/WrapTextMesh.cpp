#include "vr/WrapTextMesh.h"

#include <vector>

#include "engine/Log.h"
#include "engine/text/TextMesh.h"
#include "engine/text/Utf8.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {
namespace {

// Where a line may break inside English-like text. Text without spaces (Japanese) has none, so
// it keeps breaking at the character that overflows.
bool IsBreakSpace(char32_t c) { return c == U' '; }

}  // namespace

std::string WrapTextMesh::WrapText(const std::string& text, float maxWidth, int lineNum, const AdvanceLookup& advance) {
    std::u32string s = Utf8::Decode(text);
    std::vector<float> widths;  // of each character of s, as measured (none for a break made here)
    widths.reserve(s.size() + 4);
    std::size_t lineStart = 0;  // the first character of the line being filled
    int line = 1;
    float sum = 0.0f;
    // The last line ends at the overflowing character, whatever it is, and gets "…".
    const auto cutAt = [&s](std::size_t i) {
        s.erase(i);
        s.push_back(U'\u2026');
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto width = advance ? advance(s[i]) : std::nullopt;
        if (!width) Log::Info("GetCharacterInfo Error");
        widths.push_back(width.value_or(0.0f));
        sum += widths.back();
        if (s[i] == U'\n') lineStart = i + 1;
        if (sum < maxWidth) continue;
        if (line >= lineNum) {
            cutAt(i);
            break;
        }
        // A word does not begin on one line and end on the next: the line breaks at its last
        // space (the overflowing character included), which the break replaces. The characters
        // after that space move to the new line and count for it.
        std::size_t space = i + 1;
        for (std::size_t k = i + 1; k-- > lineStart + 1;) {
            if (IsBreakSpace(s[k])) {
                space = k;
                break;
            }
        }
        if (space <= i) {
            s[space] = U'\n';
            widths[space] = 0.0f;
            sum = 0.0f;
            for (std::size_t k = space + 1; k <= i; ++k) sum += widths[k];
            lineStart = space + 1;
            ++line;
            if (sum < maxWidth) continue;
            if (line >= lineNum) {
                cutAt(i);
                break;
            }
        }
        // No space to break at (or the word alone is wider than a line): the break goes before
        // this character, which then counts for the new line.
        s.insert(i, 1, U'\n');
        widths.back() = 0.0f;  // the break's; the character is measured again at the next index
        lineStart = i + 1;
        ++line;
        sum = 0.0f;
    }
    return Utf8::Encode(s);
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
        if (!font) return std::nullopt;
        return font->GetAdvance(c, size, style);
    };
    mUnwrapped = mesh->GetText();
    mWrappedFaces = font ? font->FacesVersion() : 0;
    mWrapped = WrapText(mUnwrapped, MaxWidth, LineNum, advance);
    mWrappedWidth = MaxWidth;
    mHasWrapped = true;
    mesh->SetText(mWrapped);
}

void WrapTextMesh::Update() {
    if (!mHasWrapped) return;
    TextMesh* mesh = GetSceneObject()->GetComponent<TextMesh>();
    if (!mesh || !mesh->GetFont() || mesh->GetFont()->FacesVersion() == mWrappedFaces) return;
    if (mesh->GetText() != mWrapped) {
        mHasWrapped = false;  // another text since, which its setter wraps if it wants
        return;
    }
    mesh->SetText(mUnwrapped);
    Wrap(mWrappedWidth);
}

}  // namespace vr360
