#pragma once
// SceneHistory: the scenes a user has gone through, as a browser's history keeps pages, so that
// the browser's back button can step back through them (the browser's shell, input/web/). A
// scene loaded anew goes on top; a scene already in the list (the app went back to it, or loaded
// it again) takes the list back to it. Depth() is the number of scenes in the list: one history
// entry each, the first scene's included, so that a back step at the first scene still reaches
// the app (the Menu asks whether to end).
//
// Threads: main thread only. Failures: none.

#include <cstddef>
#include <string>
#include <vector>

namespace vr360 {

class SceneHistory {
public:
    // Scene `name` was loaded; answers the new depth.
    std::size_t Loaded(const std::string& name);
    std::size_t Depth() const { return mScenes.size(); }

private:
    std::vector<std::string> mScenes;
};

}  // namespace vr360
