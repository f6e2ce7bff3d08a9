#pragma once
// ContentLayout: how a content's picture lies in its frames, read from the catalogue's
// `stereoscopic` and `dimention_type` fields, in one place. A stereo picture holds both eyes'
// pictures in one frame, the left eye's on top (top-bottom) or on the left (side-by-side); a 180°
// picture covers the front half of the sphere. The texts each field takes are in kStereoTexts and
// kCoverageTexts (and the README's catalogue section); "0" and "360", which every record written
// before stereo content used, are mono and 360. A field left empty states nothing (the movie's
// own metadata may decide); a text not in the table plays as mono 360, and the reading says so.
//
// Which wins: a field the record states, even as "0" or "360", is what plays, whatever the movie
// says of itself (the publisher may correct a camera's wrong metadata that way); a field left
// empty takes the movie's metadata (MovieSphereMetadata, read by the player before it opens the
// movie), and without any, mono or 360. vr360-server's check reports where the two disagree.
//
// Header only, so that vr360-server's check reads the same values without linking the app's core.
// Plain values; any thread.

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/media/MovieSphereMetadata.h"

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
    // The right eye's picture is on top or on the left: only a movie's own metadata says so (the
    // catalogue's texts put the left eye first).
    bool rightEyeFirst = false;

    bool operator==(const ContentLayout&) const = default;

    // The left eye's half of a stereo frame (the whole frame for mono); the hand-held view shows it.
    EyeRegion LeftEye() const { return rightEyeFirst ? SecondHalf() : FirstHalf(); }
    EyeRegion RightEye() const { return rightEyeFirst ? FirstHalf() : SecondHalf(); }
    // The top or left half of a stereo frame, and the other one.
    EyeRegion FirstHalf() const {
        switch (stereo) {
            case StereoLayout::TopBottom: return {0.0f, 0.0f, 1.0f, 0.5f};
            case StereoLayout::SideBySide: return {0.0f, 0.0f, 0.5f, 1.0f};
            case StereoLayout::Mono: break;
        }
        return {};
    }
    EyeRegion SecondHalf() const {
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

// "top-bottom 180°": the layout as a publisher writes of it.
inline std::string LayoutName(const ContentLayout& layout) {
    std::string name;
    switch (layout.stereo) {
        case StereoLayout::Mono: name = "mono"; break;
        case StereoLayout::TopBottom: name = layout.rightEyeFirst ? "top-bottom (right eye on top)" : "top-bottom"; break;
        case StereoLayout::SideBySide: name = layout.rightEyeFirst ? "side-by-side (right eye on the left)" : "side-by-side"; break;
    }
    return name + (layout.coverage == SphereCoverage::Full360 ? " 360°" : " 180°");
}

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
    bool stereoOpen = true;       // `stereoscopic` is empty: the movie's metadata may decide
    bool coverageOpen = true;     // `dimention_type` is empty: the movie's metadata may decide
    bool LeavesAnythingOpen() const { return stereoOpen || coverageOpen; }
    struct Unknown {
        std::string field;     // "stereoscopic" or "dimention_type"
        std::string value;     // as the record holds it (the caller quotes it for its output)
        std::string expected;  // the field's texts as a sentence
    };
    std::vector<Unknown> unknown;
};

inline LayoutReading ReadContentLayout(std::string_view stereoscopic, std::string_view dimentionType) {
    LayoutReading reading;
    reading.stereoOpen = stereoscopic.empty();
    reading.coverageOpen = dimentionType.empty();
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

// What a movie's own metadata says in the catalogue's terms: each field none when the metadata
// says nothing of it or says what no layout shows (`unusable` then says what, for the log).
struct MetadataLayout {
    std::optional<StereoLayout> stereo;
    bool rightEyeFirst = false;
    std::optional<SphereCoverage> coverage;
    std::vector<std::string> unusable;
};

inline MetadataLayout LayoutOfMetadata(const MovieSphereMetadata& metadata) {
    MetadataLayout out;
    switch (metadata.stereo) {
        case MovieSphereMetadata::Stereo::Unstated: break;
        case MovieSphereMetadata::Stereo::Mono: out.stereo = StereoLayout::Mono; break;
        case MovieSphereMetadata::Stereo::TopBottom: out.stereo = StereoLayout::TopBottom; break;
        case MovieSphereMetadata::Stereo::SideBySide: out.stereo = StereoLayout::SideBySide; break;
        case MovieSphereMetadata::Stereo::Other: out.unusable.push_back("stereo packing \"" + metadata.otherStereo + "\""); break;
    }
    if (out.stereo && *out.stereo != StereoLayout::Mono) out.rightEyeFirst = metadata.rightEyeFirst;
    // Encoders round the bounds to whole pixels: a degree or two off is still 360 or 180.
    const auto near = [](double value, double wanted) { return value > wanted - 2.0 && value < wanted + 2.0; };
    switch (metadata.projection) {
        case MovieSphereMetadata::Projection::Unstated: break;
        case MovieSphereMetadata::Projection::Equirectangular:
            if (!near(metadata.coverageDownDegrees, 180.0)) {
                out.unusable.push_back("a picture " + std::to_string(static_cast<int>(std::lround(metadata.coverageDownDegrees))) +
                                       "° from top to bottom");
            } else if (near(metadata.coverageDegrees, 360.0)) {
                out.coverage = SphereCoverage::Full360;
            } else if (near(metadata.coverageDegrees, 180.0)) {
                out.coverage = SphereCoverage::Front180;
            } else {
                out.unusable.push_back("a picture " + std::to_string(static_cast<int>(std::lround(metadata.coverageDegrees))) +
                                       "° across");
            }
            break;
        case MovieSphereMetadata::Projection::Other:
            out.unusable.push_back("the \"" + metadata.otherProjection + "\" projection");
            break;
    }
    return out;
}

// The layout that plays: the record's reading, with each field it leaves empty taken from the
// movie's metadata where that says something usable.
struct ResolvedLayout {
    ContentLayout layout;
    bool stereoFromMovie = false;
    bool coverageFromMovie = false;
};

inline ResolvedLayout ResolveLayout(const LayoutReading& reading, const MetadataLayout& movie) {
    ResolvedLayout out{reading.layout};
    if (reading.stereoOpen && movie.stereo) {
        out.layout.stereo = *movie.stereo;
        out.layout.rightEyeFirst = movie.rightEyeFirst;
        out.stereoFromMovie = true;
    }
    if (reading.coverageOpen && movie.coverage) {
        out.layout.coverage = *movie.coverage;
        out.coverageFromMovie = true;
    }
    return out;
}

}  // namespace vr360
