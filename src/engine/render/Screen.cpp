/*
 * Answers how large the screen is and which part of it is safe, looking the sources up afresh on
 * each call. An override stored with the current engine comes first, then the window of the
 * current Graphics, then the default size. The overrides belong to the engine, so they do not
 * carry over to another one.
 */
#include "engine/render/Screen.h"

#include "engine/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"

namespace vr360 {
namespace {

// An engine's overrides of the screen (tests).
struct ScreenOverrides {
    std::optional<glm::ivec2> size;
    std::optional<Rect> safeArea;
};

glm::ivec2 CurrentSize() {
    if (!Engine::HasCurrent()) return {Screen::kDefaultWidth, Screen::kDefaultHeight};
    if (const ScreenOverrides* overrides = Engine::Current().FindOwned<ScreenOverrides>(); overrides && overrides->size)
        return *overrides->size;
    if (const Graphics* graphics = Graphics::Current(); graphics && graphics->GetWindow())
        return graphics->GetWindow()->ScreenSize();
    return {Screen::kDefaultWidth, Screen::kDefaultHeight};
}

}  // namespace

int Screen::Width() { return CurrentSize().x; }
int Screen::Height() { return CurrentSize().y; }

Rect Screen::SafeArea() {
    if (Engine::HasCurrent()) {
        if (const ScreenOverrides* overrides = Engine::Current().FindOwned<ScreenOverrides>(); overrides && overrides->safeArea)
            return *overrides->safeArea;
    }
    // Without an override of its own, the safe area follows an overridden size too.
    const glm::ivec2 size = CurrentSize();
    return {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
}

// Passing nullopt clears the override. HasCurrent is not tested here, so the caller needs a
// current engine.
void Screen::OverrideSize(std::optional<glm::ivec2> size) { Engine::Current().Owned<ScreenOverrides>().size = size; }
void Screen::OverrideSafeArea(std::optional<Rect> safeArea) { Engine::Current().Owned<ScreenOverrides>().safeArea = safeArea; }

}  // namespace vr360
