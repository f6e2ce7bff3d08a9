// The desktop's fonts: fontconfig's matches over the installed fonts. FcInit is fontconfig's
// process-wide set-up (idempotent); the configuration it loads is shared by every engine, as
// fontconfig requires.

#include <fontconfig/fontconfig.h>

#include "engine/text/FontBackend.h"

namespace vr360 {
namespace {

// Turns a family and style into a fontconfig query, asking for scalable faces. Ownership passes to
// the caller, so both match methods destroy the pattern before they return.
FcPattern* StylePattern(const std::string& family, FontStyle style) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, IsBold(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, IsItalic(style) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules first, then defaults for what is still unset; fontconfig expects both
    // before a match or a sort.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Copies the path out, so the result outlives the pattern it came from. A pattern without a file
// gives none; one without an index means face 0.
std::optional<FontFile> FileOf(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFile{std::string(reinterpret_cast<char*>(file)), index};
}

class FontconfigBackend : public FontBackend {
public:
    FontconfigBackend() { FcInit(); }

    std::optional<FontFile> Match(const std::string& family, FontStyle style) override {
        FcPattern* pattern = StylePattern(family, style);
        std::optional<FontFile> found;
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            found = FileOf(match);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return found;
    }

    // Walks fontconfig's sorted list and stops at the first font whose character set holds the
    // character. None is returned when the list runs out.
    std::optional<FontFile> MatchWith(const std::string& family, FontStyle style, char32_t character) override {
        FcPattern* pattern = StylePattern(family, style);
        std::optional<FontFile> found;
        FcResult result = FcResultNoMatch;
        if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < set->nfont && !found; ++i) {
                FcCharSet* chars = nullptr;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                    !FcCharSetHasChar(chars, character)) {
                    continue;
                }
                // If this font names no file, `found` stays empty and the loop goes on to the next
                // candidate.
                found = FileOf(set->fonts[i]);
            }
            // The set owns the patterns and character sets read above, so it goes only after the
            // loop.
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
        return found;
    }
};

}  // namespace

std::unique_ptr<FontBackend> MakeFontBackend() { return std::make_unique<FontconfigBackend>(); }

}  // namespace vr360
