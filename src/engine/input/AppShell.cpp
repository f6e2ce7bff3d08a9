/*
 * Reaches an engine's own shell, which MakeAppShell builds on first use.
 */
#include "engine/input/AppShell.h"

#include "engine/Engine.h"

namespace vr360 {

AppShell& Shell(Engine& engine) { return OwnedBackend<AppShell, MakeAppShell>(engine); }
AppShell& Shell() { return Shell(Engine::Current()); }

}  // namespace vr360
