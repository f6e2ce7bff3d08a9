#pragma once
// MovieSphereMetadata: what a movie file says of its own picture, from the stereo and spherical
// metadata MP4 and Matroska files carry (MP4's st3d and sv3d boxes, Matroska's StereoMode and
// Projection elements): whether the frame holds one picture or both eyes' (and which eye comes
// first), and which part of the sphere an equirectangular picture covers. Every field may be
// unstated: most files say nothing. The app decides with it what the catalogue leaves open
// (core/ContentLayout.h).
//
// Plain values; any thread.

#include <string>

namespace vr360 {

struct MovieSphereMetadata {
    enum class Stereo {
        Unstated,    // no stereo metadata
        Mono,        // stated: one picture for both eyes
        TopBottom,   // both eyes, one above the other
        SideBySide,  // both eyes, one beside the other
        Other,       // a packing no player shows (frame sequence, checkerboard, lines...)
    };
    enum class Projection {
        Unstated,         // no spherical metadata
        Equirectangular,  // the picture spans `coverageDegrees` across, centred ahead
        Other,            // a projection the sphere does not show (a cube map...)
    };
    Stereo stereo = Stereo::Unstated;
    bool rightEyeFirst = false;  // the right eye's picture is on top or on the left
    Projection projection = Projection::Unstated;
    double coverageDegrees = 360.0;  // across, for an equirectangular picture
    double coverageDownDegrees = 180.0;  // top to bottom
    std::string otherStereo;      // the packing's name, for Stereo::Other
    std::string otherProjection;  // the projection's name, for Projection::Other

    bool StatesAnything() const { return stereo != Stereo::Unstated || projection != Projection::Unstated; }
};

}  // namespace vr360
