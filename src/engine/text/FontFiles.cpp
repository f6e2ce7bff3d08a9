// Font::MatchFile on the desktop: fontconfig's best installed file for a family and style, and
// its fallback order for a character the family lacks.
#include <fontconfig/fontconfig.h>

#include "engine/text/Font.h"

namespace vr360 {
namespace {

// Builds the query that MatchFile hands to fontconfig: family, weight, slant and scalable
// outlines. The caller owns the returned pattern and must destroy it.
FcPattern* StylePattern(const std::string& family, FontStyle style) {
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before matching or sorting: the first applies the user's
    // configuration rules, such as family aliases, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

}  // namespace

// Without a character, fontconfig's single best match answers; with one, the sorted candidates are
// walked until a font covers it. The result is empty when nothing matched or the match names no
// file.
std::optional<std::pair<std::string, int>> Font::MatchFile(FontStyle style, std::optional<char32_t> character) const {
    FcInit();  // once; later calls return at once
    FcPattern* pattern = StylePattern(mFamily, style);
    std::optional<std::pair<std::string, int>> found;
    FcResult result = FcResultNoMatch;
    if (!character) {
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            // The path still belongs to the match, so it is copied into a string before the match
            // is destroyed. The index stays 0 if the pattern has none.
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                found = std::make_pair(std::string(reinterpret_cast<char*>(file)), index);
            }
            FcPatternDestroy(match);
        }
    } else if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
        // The closest installed font, in fontconfig's order of preference, that has the character.
        for (int i = 0; i < set->nfont && !found; ++i) {
            // The character set is borrowed from the font's pattern, so it is not destroyed here.
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, *character)) {
                continue;
            }
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                found = std::make_pair(std::string(reinterpret_cast<char*>(file)), index);
            }
        }
        // Frees the set with its patterns; `found` holds its own copy of the path.
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace vr360
