/*
 * Fits a design shape inside the screen by shrinking the camera's viewport along one axis. Start
 * reads the screen size once, so a later resize is not followed; the rectangle is in fractions of
 * the screen, with y growing upwards.
 */
#include "vr/BackGroundManager.h"

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"

namespace vr360 {

std::optional<Rect> BackGroundManager::FitViewport(float baseWidth, float baseHeight, float screenWidth,
                                                           float screenHeight, ALIGN align) {
    const float b = baseHeight / baseWidth;
    const float s = screenHeight / screenWidth;
    if (b > s) {
        // The screen is wider than the design, so height is full and bars go left and right.
        // 1080x1920 on 1920x1080 gives w = 0.5625 / 1.778 = 0.316, centred at x = 0.342.
        const float w = s / b;
        switch (align) {
            case ALIGN::CENTER: return Rect{(1.0f - w) * 0.5f, 0.0f, w, 1.0f};
            case ALIGN::LEFT: return Rect{0.0f, 0.0f, w, 1.0f};
            case ALIGN::RIGTH: return Rect{1.0f - w, 0.0f, w, 1.0f};
            default: return std::nullopt;
        }
    }
    // Equal shapes also come here, with h = 1. 1080x1920 on 1080x2400 gives h = 0.8, and UP puts y
    // at 0.2.
    const float h = b / s;
    switch (align) {
        case ALIGN::CENTER: return Rect{0.0f, (1.0f - h) * 0.5f, 1.0f, h};
        case ALIGN::UP: return Rect{0.0f, 1.0f - h, 1.0f, h};
        case ALIGN::DOWN: return Rect{0.0f, 0.0f, 1.0f, h};
        default: return std::nullopt;
    }
}

void BackGroundManager::Start() {
    Camera* camera = GetSceneObject()->GetComponent<Camera>();
    if (!camera) return;
    const auto rect = FitViewport(baseWidth, baseHeight, static_cast<float>(Screen::Width()),
                                  static_cast<float>(Screen::Height()), screenAligh);
    if (rect) camera->SetRect(*rect);
}

}  // namespace vr360
