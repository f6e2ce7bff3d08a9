/*
 * Keeps each scene name once, in the order first reached.
 */
#include "engine/input/SceneHistory.h"

#include <algorithm>

namespace vr360 {

std::size_t SceneHistory::Loaded(const std::string& name) {
    const auto seen = std::find(mScenes.begin(), mScenes.end(), name);
    if (seen != mScenes.end()) {
        // From A, B, C, loading A leaves A and returns 1.
        mScenes.erase(seen + 1, mScenes.end());
    } else {
        mScenes.push_back(name);
    }
    return mScenes.size();
}

}  // namespace vr360
