/*
 * Answers the back press test, asking the engine only where a back key exists.
 */
#include "core/BackKey.h"

#include "engine/Engine.h"

namespace vr360 {

bool BackKeyPressed() { return Input::HasBackKey() && Engine::Current().GetInput().GetBackKeyDown(); }

}  // namespace vr360
