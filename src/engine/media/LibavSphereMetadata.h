#pragma once
// LibavSphereMetadata: a libavformat stream's stereo and spherical side data as
// MovieSphereMetadata, for code that has opened the file with libavformat itself (the movie
// probe of the app, vr360-server's check). Desktop only: the browser build has no libav.
//
// Any thread; reads only the stream.

#include "engine/media/MovieSphereMetadata.h"

struct AVStream;

namespace vr360 {

MovieSphereMetadata SphereMetadataOf(const AVStream& stream);

}  // namespace vr360
