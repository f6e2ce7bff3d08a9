#pragma once
// InfoPageLayout: lays out the text of a help or licence-notice page in the page's body (the
// object it sits on, the content that PageScroll moves): headings, paragraphs and bullet items
// with a hanging indent, in one column centred in the viewport and no wider than a readable
// measure of about kMeasureChars characters.
//
// It lays the page out when it starts and again whenever the screen's size changes (a desktop
// window resized or turned), keeping the reader at the same fraction of the page; the page's
// canvas is switched to match the new shorter side first.
//
// Threads: main thread only. The texts it makes are children of its object, replaced on each
// layout.

#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/Ui.h"
#include "engine/scene/Component.h"
#include "menus/PageText.h"

namespace vr360 {

class InfoPageLayout : public Component {
    VR360_CLONEABLE(InfoPageLayout)
public:
    static constexpr float kMeasureChars = 68.0f;

    std::vector<PageBlock> blocks;
    int fontSize = 32;
    float lineSpacing = 1.25f;
    // Room kept free at the column's right for the scroll bar (units).
    float gutterUnits = 40.0f;
    ComponentRef<Canvas> canvas;

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(canvas); }

    // Lays the page out now for the current screen.
    void Layout();
    // The column's width (units) the last layout used.
    float MeasureUnits() const { return mMeasure; }

private:
    glm::ivec2 mLaidOutFor{0};
    float mMeasure = 0.0f;
};

}  // namespace vr360
