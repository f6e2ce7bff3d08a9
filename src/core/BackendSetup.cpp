#include "core/BackendSetup.h"

#include "engine/Engine.h"

namespace vr360 {

BackendSetup& BackendSetup::Current() { return Engine::Current().Owned<BackendSetup>(); }

}  // namespace vr360
