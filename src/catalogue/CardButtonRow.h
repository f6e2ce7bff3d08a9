#pragma once
// CardButtonRow: keeps a card's action buttons (Stream, Download or Play, Delete) a centred row
// whatever subset of them the list shows: the shown buttons stand `spacing` apart about the
// card's middle, a hidden one takes no room. A button that changes its look between actions
// (Download becomes Play once the content is installed) shows the label of the look it wears.
// It arranges them when it starts and again every frame, so a card shows a centred row from
// the first frame it is drawn in.
//
// Threads: main thread only.

#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class CardButtonRow : public Behaviour {
    VR360_CLONEABLE(CardButtonRow)
public:
    // A look a button may wear and the label under it for that look.
    struct LookLabel {
        MaterialPtr look;
        std::string label;
    };

    std::vector<ObjectRef> buttons;  // left to right
    float spacing = 0.62f;           // between the centres of neighbouring buttons, in card units
    float centreX = 0.0f;            // the card's middle in the buttons' parent's units
    std::vector<LookLabel> labels;

    void Start() override { Arrange(); }
    void Update() override { Arrange(); }
    void VisitRefs(RefVisitor& visit) override {
        for (ObjectRef& button : buttons) visit(button);
    }
    void Arrange();
};

}  // namespace vr360
