#pragma once
// DemoProgressLine: the Menu's line about the demo catalogue while the app makes it in the
// background ("Making the demo catalogue… 42%"), or why it could not be made. Shown only then:
// `line`'s object is inactive otherwise. It also takes a finished making in (BackendSetup's
// PollDemo), so the catalogue is ready before the channel list is opened.
//
// Threads: main thread only.

#include "engine/scene/Component.h"
#include "engine/ui/Ui.h"

namespace vr360 {

class DemoProgressLine : public Component {
    VR360_CLONEABLE(DemoProgressLine)
public:
    ComponentRef<Text> line;

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void VisitRefs(RefVisitor& visit) override { visit(line); }

    void Refresh();
};

}  // namespace vr360
