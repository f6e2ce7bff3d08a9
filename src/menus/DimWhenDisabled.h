#pragma once
// DimWhenDisabled: on a button, dims the graphics drawn on it (its icon and label) while the
// button is not interactable, as the button dims its own plate; they are back to full strength
// once it is interactable again. Checked every frame, so whatever disables the button is seen
// before the next frame is drawn.
//
// Threads: main thread only.

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace vr360 {

class DimWhenDisabled : public Component {
    VR360_CLONEABLE(DimWhenDisabled)
public:
    glm::vec4 disabledTint{0.62f, 0.64f, 0.68f, 0.55f};

    void Start() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();
};

}  // namespace vr360
