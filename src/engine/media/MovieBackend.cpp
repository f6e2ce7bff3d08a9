/*
 * Gives an engine's movie backend; without an engine named, the current one's.
 */
#include "engine/media/MovieBackend.h"

#include "engine/Engine.h"

namespace vr360 {

MovieBackend& Movies(Engine& engine) { return OwnedBackend<MovieBackend, MakeMovieBackend>(engine); }
MovieBackend& Movies() { return Movies(Engine::Current()); }

}  // namespace vr360
