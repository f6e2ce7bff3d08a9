#pragma once
// DemoPlan: what the demo catalogue holds, as data: its photos (themes for PanoramaPainter),
// its packages (which photos, which manifests, which links between tour photos), and its
// channels and contents with the texts a user reads. DemoContent turns the plan into files.
// Plain values; any thread.

#include <string>
#include <utility>
#include <vector>

#include "core/ContentLayout.h"
#include "server/demo/PanoramaPainter.h"
#include "server/demo/StereoMovie.h"
#include "server/demo/StereoPainter.h"

namespace vr360::server::demo {

struct PhotoPlan {
    std::string key;  // unique in the plan
    PanoramaTheme theme;
    // A stereo photo: the lanterns painted for each eye over the theme, as a top-bottom frame
    // of two pictures of half the photo size each (the whole frame as wide as an eye's).
    bool stereo = false;
    std::vector<DepthObject> depth;
};

// A hotspot of a tour photo: where it stands and which photo it leads to.
struct HotspotPlan {
    float headingDegrees = 0;
    float belowHorizonDegrees = 15;
    std::string targetFile;  // the file name of the target photo in the package
    std::string iconFile;    // the icon's file name in the package
};

struct PackagePhoto {
    std::string fileName;   // in the package directory
    std::string photoKey;   // PhotoPlan::key
    std::string photoTitle;
    std::string jsonName;   // hotspot manifest; empty: none
    std::vector<HotspotPlan> hotspots;
};

struct IconPlan {
    std::string fileName;
    Rgb colour;
};

struct PackagePlan {
    std::string zipPath;   // relative to the catalogue directory, e.g. "packages/tour.zip"
    std::string dirName;   // the one top-level directory inside the zip: the zip's name without ".zip"
    std::vector<PackagePhoto> photos;
    std::vector<IconPlan> icons;
    std::string musicName;  // empty: no music
};

using Fields = std::vector<std::pair<std::string, std::string>>;  // JSON key, value (in order)

struct ContentPlan {
    Fields fields;            // every field but file_size and the thumbnail's
    std::string thumbnailKey;  // the photo whose small copy is the card's thumbnail ("movie" for the movie)
    std::string fileSizeOf;    // relative path of the file whose size is "file_size"; empty: none
};

struct ChannelPlan {
    Fields fields;
    PanoramaTheme thumbnail;  // drawn small as the channel card's picture
    std::vector<ContentPlan> contents;
};

struct DemoPlan {
    std::vector<PhotoPlan> photos;
    std::vector<PackagePlan> packages;
    std::vector<ChannelPlan> channels;
    PanoramaTheme movieBackground;
    std::string moviePath;  // relative, e.g. "videos/harbour-lights.mp4"
    // The same movie as an HLS stream of two renditions (the movie's size and half of it): its
    // master playlist, relative, in a folder of its own.
    std::string streamPath;
    // The stereo movies; a content shows one's first frame with thumbnailKey "stereo-movie-N"
    // (N its place here).
    std::vector<StereoMoviePlan> stereoMovies;
};

const DemoPlan& TheDemoPlan();

}  // namespace vr360::server::demo
