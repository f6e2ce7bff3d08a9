#include "engine/input/AppShell.h"

#include "engine/Engine.h"

namespace vr360 {
namespace {

// An engine's shell, made on first use.
struct ShellContext {
    std::unique_ptr<AppShell> shell = MakeAppShell();
};

}  // namespace

AppShell& Shell(Engine& engine) { return *engine.Owned<ShellContext>().shell; }
AppShell& Shell() { return Shell(Engine::Current()); }

}  // namespace vr360
