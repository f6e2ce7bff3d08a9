// The desktop's shell: Escape is the back key (the window maps it, and Android's back key, to
// Key::Escape) and the app quits when asked or when its window closes. The browser build links
// its own MakeAppShell instead.

#include "engine/input/AppShell.h"

namespace vr360 {
namespace {

class DesktopShell : public AppShell {
public:
    bool CanQuit() const override { return true; }
};

}  // namespace

std::unique_ptr<AppShell> MakeAppShell() { return std::make_unique<DesktopShell>(); }

}  // namespace vr360
