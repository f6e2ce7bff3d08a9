// The browser's movie backend, for now: the page has no libmpv, and movies are to play through
// the page's <video> element; until then a session cannot be made, with a text that the
// player's error alert shows.
#include "engine/media/MovieBackend.h"

namespace vr360 {
namespace {

class PageMovies final : public MovieBackend {
public:
    std::unique_ptr<MovieSession> Create(bool, bool, std::string& error) override {
        error = "movies do not play in the browser build yet";
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<MovieBackend> MakeMovieBackend() { return std::make_unique<PageMovies>(); }

}  // namespace vr360
