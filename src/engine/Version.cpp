#include "engine/Version.h"

namespace vr360 {

// VR360_VERSION comes from the build (the project's version).
const char* Version() { return VR360_VERSION; }

}  // namespace vr360
