// Font::MatchFile in the browser: the page ships its fonts (the Debian packages' files that the
// desktop finds through fontconfig) in its data under /fonts/, and this table names them. A
// family that is not here gets the default family; a character the family lacks is looked for
// in the CJK font (Font checks that the file has it).
#include <array>
#include <string_view>

#include "engine/text/Font.h"

namespace vr360 {
namespace {

struct ShippedFont {
    std::string_view family;
    std::string_view regular;
    std::string_view bold;  // empty: the regular file, emboldened by Font
};

constexpr std::string_view kFontFolder = "/fonts/";
constexpr std::array kShippedFonts{
    ShippedFont{"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    ShippedFont{"Material Icons", "MaterialIcons-Regular.ttf", ""},
    ShippedFont{"WenQuanYi Micro Hei", "wqy-microhei.ttc", ""},
};
constexpr std::string_view kFallbackFile = "wqy-microhei.ttc";

}  // namespace

std::optional<std::pair<std::string, int>> Font::MatchFile(FontStyle style, std::optional<char32_t> character) const {
    if (character) return std::make_pair(std::string(kFontFolder) + std::string(kFallbackFile), 0);
    const ShippedFont* match = &kShippedFonts[0];
    for (const auto& font : kShippedFonts) {
        if (font.family == mFamily) match = &font;
    }
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    const std::string_view file = bold && !match->bold.empty() ? match->bold : match->regular;
    return std::make_pair(std::string(kFontFolder) + std::string(file), 0);
}

}  // namespace vr360
