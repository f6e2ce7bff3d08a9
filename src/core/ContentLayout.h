#pragma once
// ContentLayout: how a content's picture lies in its frames, read from the catalogue's
// `stereoscopic` and `dimention_type` fields, in one place. A stereo picture holds both eyes'
// pictures in one frame, the left eye's on top (top-bottom) or on the left (side-by-side); a 180°
// picture covers the front half of the sphere. The texts each field takes are in kStereoTexts and
// kCoverageTexts (and the README's catalogue section); "0" and "360", which every record written
// before stereo content used, are mono and 360. A field left empty states nothing (the movie's
// own metadata may decide); a text not in the table plays as mono 360, and the reading says so.
//
// Header only, so that vr360-server's check reads the same values without linking the app's core.
// Plain values; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vr360 {

enum class StereoLayout { Mono, TopBottom, SideBySide };
enum class SphereCoverage { Full360, Front180 };

// The part of a frame one eye sees, in texture coordinates (v = 0 is the frame's top row).
struct EyeRegion {
    float u = 0.0f, v = 0.0f, width = 1.0f, height = 1.0f;
};

struct ContentLayout {
    StereoLayout stereo = StereoLayout::Mono;
    SphereCoverage coverage = SphereCoverage::Full360;

    bool operator==(const ContentLayout&) const = default;

    // The left eye's half of a stereo frame (the whole frame for mono); the hand-held view shows it.
    EyeRegion LeftEye() const {
        switch (stereo) {
            case StereoLayout::TopBottom: return {0.0f, 0.0f, 1.0f, 0.5f};
            case StereoLayout::SideBySide: return {0.0f, 0.0f, 0.5f, 1.0f};
            case StereoLayout::Mono: break;
        }
        return {};
    }
    EyeRegion RightEye() const {
        switch (stereo) {
            case StereoLayout::TopBottom: return {0.0f, 0.5f, 1.0f, 0.5f};
            case StereoLayout::SideBySide: return {0.5f, 0.0f, 0.5f, 1.0f};
            case StereoLayout::Mono: break;
        }
        return {};
    }
    // How many eye pictures lie across and down one frame.
    int EyesAcross() const { return stereo == StereoLayout::SideBySide ? 2 : 1; }
    int EyesDown() const { return stereo == StereoLayout::TopBottom ? 2 : 1; }
    // An eye's picture is this many times as wide as it is high: 2 for 360°, 1 for 180°.
    int EyeAspect() const { return coverage == SphereCoverage::Full360 ? 2 : 1; }
};

inline constexpr std::array<std::pair<std::string_view, StereoLayout>, 4> kStereoTexts{{
    {"0", StereoLayout::Mono},
    {"mono", StereoLayout::Mono},
    {"top-bottom", StereoLayout::TopBottom},
    {"side-by-side", StereoLayout::SideBySide},
}};
inline constexpr std::array<std::pair<std::string_view, SphereCoverage>, 2> kCoverageTexts{{
    {"360", SphereCoverage::Full360},
    {"180", SphereCoverage::Front180},
}};

// The field's value in the table; none for an empty or unknown text.
inline std::optional<StereoLayout> ParseStereoscopic(std::string_view text) {
    for (const auto& [name, value] : kStereoTexts)
        if (name == text) return value;
    return std::nullopt;
}
inline std::optional<SphereCoverage> ParseDimentionType(std::string_view text) {
    for (const auto& [name, value] : kCoverageTexts)
        if (name == text) return value;
    return std::nullopt;
}

// "\"0\", \"mono\", \"top-bottom\" or \"side-by-side\"": a table's texts as a sentence.
template <typename Table>
std::string LayoutTextsSentence(const Table& table) {
    std::string out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) out += i + 1 == table.size() ? " or " : ", ";
        out += '"' + std::string(table[i].first) + '"';
    }
    return out;
}

// What a record's two fields say.
struct LayoutReading {
    ContentLayout layout;  // what plays: an empty or unknown field counts as mono, or as 360
    bool stereoStated = false;    // `stereoscopic` holds a text of the table
    bool coverageStated = false;  // `dimention_type` holds a text of the table
    struct Unknown {
        std::string field;     // "stereoscopic" or "dimention_type"
        std::string value;     // as the record holds it (the caller quotes it for its output)
        std::string expected;  // the field's texts as a sentence
    };
    std::vector<Unknown> unknown;
};

inline LayoutReading ReadContentLayout(std::string_view stereoscopic, std::string_view dimentionType) {
    LayoutReading reading;
    if (auto stereo = ParseStereoscopic(stereoscopic)) {
        reading.layout.stereo = *stereo;
        reading.stereoStated = true;
    } else if (!stereoscopic.empty()) {
        reading.unknown.push_back({"stereoscopic", std::string(stereoscopic), LayoutTextsSentence(kStereoTexts)});
    }
    if (auto coverage = ParseDimentionType(dimentionType)) {
        reading.layout.coverage = *coverage;
        reading.coverageStated = true;
    } else if (!dimentionType.empty()) {
        reading.unknown.push_back({"dimention_type", std::string(dimentionType), LayoutTextsSentence(kCoverageTexts)});
    }
    return reading;
}

}  // namespace vr360
