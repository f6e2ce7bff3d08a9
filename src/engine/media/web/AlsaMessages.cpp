// AlsaMessages in the browser: there is no alsa-lib (SDL's audio is the page's Web Audio), so
// nothing is routed and a probe keeps no lines.
#include "engine/media/AlsaMessages.h"

namespace vr360 {

bool AlsaMessages::Route() { return false; }

AlsaMessages::Probe::Probe() = default;
AlsaMessages::Probe::~Probe() = default;
std::vector<std::string> AlsaMessages::Probe::Lines() const { return {}; }

}  // namespace vr360
