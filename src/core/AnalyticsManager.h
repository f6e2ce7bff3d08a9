#pragma once
// AnalyticsManager: the hook that receives view names (the menu and each player call it when
// they start). It keeps and sends nothing.

#include <string>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class AnalyticsManager : public Behaviour {
    VR360_CLONEABLE(AnalyticsManager)
public:
    static void CustomEventOfViewName(const std::string& viewName);
};

}  // namespace vr360
