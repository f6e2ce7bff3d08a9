#pragma once
// ReloadOnResize: on the canvas of a menu scene whose layout is made for the screen it was built
// on (the menu and the two selection scenes), loads the scene again when the screen's size
// changes (a desktop window resized or turned), so that it is laid out for the new size. The
// scenes keep their state in AppObject, so they come back as they were left. While an alert shows
// under the canvas (the end alert, the countdown, the network alert) the reload waits until it
// is gone, so a countdown is never cut short.
//
// Threads: main thread only.

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"

namespace vr360 {

class ReloadOnResize : public Component {
    VR360_CLONEABLE(ReloadOnResize)
public:
    void Start() override;
    void Update() override;

private:
    bool AlertShown() const;
    glm::ivec2 mBuiltFor{0};
    bool mReloading = false;
};

}  // namespace vr360
