#pragma once
// The 2D UI for menus: a Canvas over the whole screen and, below it, objects placed by a
// RectTransform, drawn by Graphic components (Image, Text) and pressed through Selectables
// (Button, Toggle, grouped by a ToggleGroup). The canvases are drawn and pressed on a render
// system that has the UI installed (UiLayer.h); without one they still lay out.
//
// Layout: a rectangle is placed in its parent's rectangle (the canvas's for its children).
// anchorMin / anchorMax are fractions of the parent's rectangle; when they are equal the
// rectangle is `sizeDelta` big, otherwise it spans the anchors plus `sizeDelta`. `pivot` is the
// rectangle's own reference point (fractions of its size) and `anchoredPosition` the offset of
// the pivot from the anchors' reference point. The object's local scale scales it about its
// pivot. Canvas units are screen pixels divided by the canvas's scale factor (a reference
// resolution makes designs independent of the screen).
//
// Drawing: canvases in order of `sortingOrder`, then tree order; in a canvas, parents before
// children and earlier siblings first (later ones on top). Hit testing goes the other way: the
// topmost graphic with `raycastTarget` under the pointer gets the press.
//
// Threads: main thread only. Components, owned by their scene objects.

#include <optional>
#include <vector>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Screen.h"
#include "engine/text/TextLayout.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/TextHolder.h"

namespace vr360 {

class SceneObject;

class Canvas : public Component {
    VR360_CLONEABLE(Canvas)
public:
    // Design size (0: canvas units are pixels) and how far the scale follows the height
    // (1) rather than the width (0).
    glm::vec2 referenceResolution{0.0f};
    float matchWidthOrHeight = 1.0f;
    int sortingOrder = 0;

    float GetScaleFactor() const;
    // The canvas rectangle in canvas units (origin bottom left).
    Rect GetRect() const;
};

class RectTransform : public Component {
    VR360_CLONEABLE(RectTransform)
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 pivot{0.5f};

    // The rectangle in its parent's units, relative to nothing: x, y of the bottom-left corner.
    Rect GetLocalRect() const;
    // The rectangle on the screen, in pixels from the bottom left; none when the object is not
    // under a canvas.
    std::optional<Rect> GetScreenRect() const;
    // The canvas this rectangle belongs to (the nearest one above it), none when there is none.
    Canvas* GetCanvas() const;

    // A rectangle that fills its parent.
    void StretchToParent();
};

struct Sprite {
    TexturePtr texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // part of the texture, v = 0 at the top
    std::string name;
    // A part of the texture (uv, v = 0 at the top) whose texels, and their neighbours, are all
    // opaque white; empty when unknown. A full-picture image in an opaque colour draws that part
    // as a plain unblended rectangle, which the software rasteriser fills far faster.
    Rect opaqueUv{0.0f, 0.0f, 0.0f, 0.0f};
};
using SpritePtr = std::shared_ptr<Sprite>;
SpritePtr MakeSprite(TexturePtr texture, std::string name = {});

// What the canvas draws and hit-tests. Image is a plain component; Text also holds a text.
class Graphic {
public:
    virtual ~Graphic() = default;
    virtual Component& AsComponent() = 0;
    const Component& AsComponent() const { return const_cast<Graphic*>(this)->AsComponent(); }
    SceneObject* GetSceneObject() const { return AsComponent().GetSceneObject(); }
    ObjectId GetId() const { return AsComponent().GetId(); }
    bool IsEnabled() const { return AsComponent().IsEnabled(); }
    void SetEnabled(bool enabled) { AsComponent().SetEnabled(enabled); }

    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    float GetAlpha() const { return color.a; }
    void SetAlpha(float alpha) { color.a = alpha; }

    // UiSystem: the colour a selectable on the same object asks for (disabled, pressed).
    glm::vec4 tint{1.0f};
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component, public Graphic {
    VR360_CLONEABLE(Image)
public:
    Component& AsComponent() override { return *this; }
    using Component::GetId;
    using Component::GetSceneObject;
    using Component::IsEnabled;
    using Component::SetEnabled;
    SpritePtr sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // 0..1; only a Filled image uses it. Horizontal fills from the left, Vertical from the
    // bottom, Radial360 clockwise from the top.
    float fillAmount = 1.0f;
    bool preserveAspect = false;
};

// Text on the canvas: laid out inside its rectangle, aligned by `alignment`, clipped nowhere.
class Text : public TextHolder, public Graphic {
    VR360_CLONEABLE(Text)
public:
    Text() { raycastTarget = false; }
    Component& AsComponent() override { return *this; }
    using Component::GetId;
    using Component::GetSceneObject;
    using Component::IsEnabled;
    using Component::SetEnabled;
    std::string text;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    FontPtr font;  // none: the default font

    const std::string& GetText() const override { return text; }
    void SetText(std::string value) override { text = std::move(value); }
};

class Selectable : public Component {
public:
    bool IsInteractable() const { return mInteractable; }
    void SetInteractable(bool interactable) { mInteractable = interactable; }
    // The graphic tinted when the control is disabled or pressed (none: any on this object).
    ComponentRef<Graphic> targetGraphic;
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};

    // Whether a press would do anything now: active, enabled and interactable.
    bool IsPressable() const { return IsActiveAndEnabled() && mInteractable; }
    // UiSystem: a pointer went down on it (true) or let go (false).
    void SetPressed(bool pressed) { mPressed = pressed; }
    bool IsPressed() const { return mPressed; }
    // UiSystem: a complete click (press and release over it).
    virtual void OnPointerClick() = 0;

    void VisitRefs(RefVisitor& visit) override { visit(targetGraphic); }

private:
    bool mInteractable = true;
    bool mPressed = false;
};

class Button : public Selectable {
    VR360_CLONEABLE(Button)
public:
    UiEvent<> onClick;
    // What a click does: the listeners, when the button is pressable.
    void OnPointerClick() override;
};

class ToggleGroup;

class Toggle : public Selectable {
    VR360_CLONEABLE(Toggle)
public:
    UiEvent<bool> onValueChanged;
    // Drawn only while the toggle is on (the check mark).
    ComponentRef<Graphic> graphic;

    bool GetIsOn() const { return mIsOn; }
    // Changes the state and reports it. In a group, turning one on first turns the others off
    // (they report first); turning the only one that is on off is refused unless the group
    // allows it, and the toggle reports that it is on.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* GetGroup() const;
    void SetGroup(ToggleGroup* group);

    void OnPointerClick() override;
    void VisitRefs(RefVisitor& visit) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool mIsOn = false;
    ComponentRef<ToggleGroup> mGroup;
};

class ToggleGroup : public Component {
    VR360_CLONEABLE(ToggleGroup)
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles of the scene that name this group, in tree order (active or not).
    std::vector<Toggle*> Toggles() const;
    // Without allowSwitchOff, a group with members but none on turns its first member on.
    void EnsureValidState();
    void Start() override { EnsureValidState(); }

private:
    friend class Toggle;
    void NotifyToggleOn(Toggle* toggle, bool notify);
};

}  // namespace vr360
