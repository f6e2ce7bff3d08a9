#pragma once
// ActionRow: lays out the active children of its object (buttons placed in a row) side by side,
// `spacing` units apart, the group centred in the row's rectangle; a hidden child takes no room.
// It arranges them when it starts and again every frame, so a button that a scene script shows
// or hides when its scene starts leaves a centred row from the first frame drawn.
//
// Threads: main thread only.

#include "engine/scene/Component.h"

namespace vr360 {

class ActionRow : public Component {
    VR360_CLONEABLE(ActionRow)
public:
    float spacing = 40.0f;

    void Start() override { Arrange(); }
    void Update() override { Arrange(); }
    void Arrange();
};

}  // namespace vr360
