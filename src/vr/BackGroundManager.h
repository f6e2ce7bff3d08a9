#pragma once
// BackGroundManager: fits the viewport of the camera on its object to a design aspect ratio
// once when it starts, leaving bars on the spare sides.
//
// Threads: main thread only.

#include <optional>

#include "engine/render/Screen.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

enum class ALIGN { CENTER = 0, UP = 1, DOWN = 2, LEFT = 3, RIGTH = 4 };

class BackGroundManager : public Behaviour {
    VR360_CLONEABLE(BackGroundManager)
public:
    float baseHeight = 1920.0f;
    float baseWidth = 1080.0f;
    ALIGN screenAligh = ALIGN::CENTER;

    // The viewport for a design size on a screen size; none when the alignment does not apply
    // to the side with bars (the camera then stays as it is).
    static std::optional<Rect> FitViewport(float baseWidth, float baseHeight, float screenWidth,
                                                   float screenHeight, ALIGN align);

    void Start() override;
};

}  // namespace vr360
