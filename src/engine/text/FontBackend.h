#pragma once
// FontBackend: where the engine's fonts come from, one implementation a platform (desktop:
// fontconfig over the installed fonts, FontconfigBackend.cpp; browser: the fonts shipped with
// the page). The backend only names font files; FreeType opens and rasterises them (Font.h).
//
// Threads: main thread only (fonts are made and used there).
// Ownership: the engine owns its backend (Fonts(), through Font::Get); the returned paths are
// copies.
// Failures: a family or a character that no font has gives none; Font then falls back to its
// default family, or draws nothing for that character. Nothing here throws.
// Fonts that arrive later: a backend may name a part of a font first (the browser's page ships a
// subset of the CJK font) and fetch the rest when a character is lacking; once it has arrived,
// Generation() moves on and every font resolves its faces and glyphs again, so the text that
// lacked the character is drawn again with it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vr360 {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

inline bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
inline bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }

// A face inside a font file (a collection holds several, by index).
struct FontFile {
    std::string path;
    int index = 0;
};

class FontBackend {
public:
    virtual ~FontBackend() = default;
    // The best face of `family` in `style` (another family's when the family is not there).
    virtual std::optional<FontFile> Match(const std::string& family, FontStyle style) = 0;
    // The closest face to `family` in `style` that has `character`, in the platform's order of
    // preference (a CJK font for CJK text, the icon font for icon code points).
    virtual std::optional<FontFile> MatchWith(const std::string& family, FontStyle style, char32_t character) = 0;
    // No face named for `character` has it: a backend that can bring more fonts starts to (it
    // must not wait for them). Called once per character and style until Generation() moves.
    virtual void Lacking(char32_t /*character*/) {}
    // Moves on each time the fonts named above change (a font has arrived).
    virtual std::uint64_t Generation() { return 0; }
};

// The platform's font backend (desktop: FontconfigBackend.cpp).
std::unique_ptr<FontBackend> MakeFontBackend();

}  // namespace vr360
