#include "engine/media/MovieBackend.h"

#include "engine/Engine.h"

namespace vr360 {
namespace {

// An engine's movie backend, made on first use.
struct MovieContext {
    std::unique_ptr<MovieBackend> backend = MakeMovieBackend();
};

}  // namespace

MovieBackend& Movies(Engine& engine) { return *engine.Owned<MovieContext>().backend; }
MovieBackend& Movies() { return Movies(Engine::Current()); }

}  // namespace vr360
