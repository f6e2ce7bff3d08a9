#pragma once
// DemoProgressLine: the Menu's line about the demo catalogue while the app makes it in the
// background ("Making the demo catalogue… 42%"), or why it could not be made. Shown only then:
// `line`'s object is inactive otherwise. It also takes a finished making in (BackendSetup's
// PollDemo), so the catalogue is ready before the channel list is opened. While the making runs
// it looks again every kRefreshSeconds by a delayed call, which also ends an idle window's wait
// for input (nothing else would wake it to show the progress or take the catalogue in).
//
// Threads: main thread only.

#include "engine/scene/Behaviour.h"
#include "engine/ui/Ui.h"

namespace vr360 {

class DemoProgressLine : public Behaviour {
    VR360_CLONEABLE(DemoProgressLine)
public:
    static constexpr float kRefreshSeconds = 0.1f;
    ComponentRef<Text> line;

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void VisitRefs(RefVisitor& visit) override { visit(line); }

    void Refresh();
};

}  // namespace vr360
