#pragma once
// TextHolder: what every component that shows a text offers (3D text meshes and UI texts), so
// that code and scripts can read and replace a text without knowing how it is drawn.

#include <string>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class TextHolder : public Behaviour {
public:
    TextHolder() = default;
    TextHolder(const TextHolder& other) : Behaviour(other) {}
    virtual const std::string& GetText() const = 0;
    virtual void SetText(std::string text) = 0;
};

}  // namespace vr360
