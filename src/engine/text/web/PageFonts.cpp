// The browser's font backend: the page ships its fonts (the Debian packages' files that the
// desktop finds through fontconfig) in its data under /fonts/, and this table names them. A
// family that is not here gets the default family; a character the family lacks is looked for
// in the CJK font (Font checks that the face has it).
#include <array>
#include <string_view>

#include "engine/text/FontBackend.h"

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

FontFile InFolder(std::string_view file) { return FontFile{std::string(kFontFolder) + std::string(file), 0}; }

class PageFonts final : public FontBackend {
public:
    std::optional<FontFile> Match(const std::string& family, FontStyle style) override {
        const ShippedFont* match = &kShippedFonts[0];
        for (const auto& font : kShippedFonts) {
            if (font.family == family) match = &font;
        }
        return InFolder(IsBold(style) && !match->bold.empty() ? match->bold : match->regular);
    }
    std::optional<FontFile> MatchWith(const std::string&, FontStyle, char32_t) override {
        return InFolder(kFallbackFile);
    }
};

}  // namespace

std::unique_ptr<FontBackend> MakeFontBackend() { return std::make_unique<PageFonts>(); }

}  // namespace vr360
