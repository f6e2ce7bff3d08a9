#pragma once
// ScrollHint: shows that a page scrolls and where the reader is. A scroll bar's thumb, as tall
// against its track as the viewport is against the page, follows the scroll offset; `more` (a
// fade with a downward arrow over the viewport's bottom) shows while there is more below. On a
// page that fits, neither shows.
//
// Threads: main thread only.

#include "engine/ui/Ui.h"
#include "engine/scene/Component.h"
#include "menus/PageScroll.h"

namespace vr360 {

class ScrollHint : public Component {
    VR360_CLONEABLE(ScrollHint)
public:
    ComponentRef<PageScroll> scroll;
    ComponentRef<RectTransform> track;  // the bar, its height the viewport's
    ComponentRef<RectTransform> thumb;  // a child of the track, anchored at its top
    ComponentRef<RectTransform> more;
    float minThumbUnits = 60.0f;

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void VisitRefs(RefVisitor& visit) override {
        visit(scroll);
        visit(track);
        visit(thumb);
        visit(more);
    }

    void Refresh();
};

}  // namespace vr360
