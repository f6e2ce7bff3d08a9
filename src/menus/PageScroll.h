#pragma once
// PageScroll: lets a long page (help, licence notices) be scrolled. A one-finger drag or a drag
// with the left mouse button moves `content` up and down, as do the Up and Down keys and the
// mouse wheel (turned towards the user, it reads on down the page); the
// content stays between its first line at the top and its last line at the bottom of its
// parent's rectangle.
//
// Threads: main thread only.

#include "engine/ui/Ui.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class PageScroll : public Behaviour {
    VR360_CLONEABLE(PageScroll)
public:
    ComponentRef<RectTransform> content;
    float keyStepUnits = 24.0f;
    float wheelStepUnits = 72.0f;  // a notch: about three lines of the page's text

    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(content); }

    // Moves the content by `units` (positive: towards the end of the page), within its bounds.
    void ScrollBy(float units);
    // How far the content is scrolled, in canvas units from the top.
    float ScrollOffset() const;
    float MaxScrollOffset() const;
};

}  // namespace vr360
