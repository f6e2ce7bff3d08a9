#include "core/AnalyticsManager.h"

namespace vr360 {

void AnalyticsManager::CustomEventOfViewName(const std::string& /*viewName*/) {}

}  // namespace vr360
