/*
 * Builds the page as a column of text objects from the list of blocks. Update compares the
 * screen's size with the one last laid out for and calls Layout when they differ. Layout drops the
 * old texts, derives the column's width from the viewport and the font, places the blocks
 * downwards with a running y, and finally sets the body's height and scroll position from it.
 */
#include "menus/InfoPageLayout.h"

#include <algorithm>

#include "engine/text/Font.h"
#include "engine/render/Screen.h"
#include "engine/text/Utf8.h"
#include "engine/scene/SceneObject.h"
#include "menus/MenuText.h"

namespace vr360 {

using namespace menuui;

namespace {
// The mean advance of running text at `fontSize` (units), spaces included.
float MeanCharWidth(int fontSize) {
    static const std::u32string sample =
        Utf8::Decode("The view follows the phone as you turn it; select a marker to walk on.");
    FontPtr font = Font::Default();
    float sum = 0.0f;
    // A character the font gives no advance for counts as half the font size.
    for (char32_t c : sample) sum += font->GetAdvance(c, fontSize).value_or(fontSize * 0.5f);
    return sum / static_cast<float>(sample.size());
}

float ParentWidth(const RectTransform& rect) {
    const SceneObject* parent = rect.GetSceneObject()->GetParent();
    const RectTransform* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    return parentRect ? parentRect->GetLocalRect().width : 0.0f;
}
}  // namespace

void InfoPageLayout::Start() {
    if (mLaidOutFor == glm::ivec2(0)) Layout();
}

void InfoPageLayout::Update() {
    if (mLaidOutFor != glm::ivec2(Screen::Width(), Screen::Height())) Layout();
}

void InfoPageLayout::Layout() {
    SceneObject* body = GetSceneObject();
    auto* bodyRect = body->GetComponent<RectTransform>();
    if (!bodyRect) return;
    // Recorded only once a rectangle is found; without one, Update tries again on the next frame.
    mLaidOutFor = glm::ivec2(Screen::Width(), Screen::Height());
    if (Canvas* c = canvas.Get()) c->matchWidthOrHeight = Screen::Width() >= Screen::Height() ? 1.0f : 0.0f;

    // Where the reader was, as a fraction of the page.
    const float oldHeight = bodyRect->sizeDelta.y;
    // Has to be read before sizeDelta.y is replaced below. A body 4000 high scrolled to 1000 gives
    // 0.25, which becomes 1500 when the new height is 6000.
    const float readAt = oldHeight > 0.0f ? bodyRect->anchoredPosition.y / oldHeight : 0.0f;
    for (std::size_t i = 0; i < body->GetChildCount(); ++i) {
        if (!body->GetChild(i)->IsDestroyed()) body->GetChild(i)->Destroy();
    }

    // The gutter comes off twice because the column is centred: that leaves a full gutter on the
    // right.
    const float available = ParentWidth(*bodyRect) - 2.0f * gutterUnits;
    // At a mean advance of 16 the column is 68 * 16 = 1088 units, or less if the viewport is
    // narrower. The floor of 200 also covers a missing parent rectangle, where available is not
    // positive.
    mMeasure = std::max(200.0f, std::min(available, kMeasureChars * MeanCharWidth(fontSize)));
    const float left = -mMeasure * 0.5f;
    const int headingSize = static_cast<int>(std::lround(fontSize * 1.2f));
    const float line = LineHeightUnits(fontSize) * lineSpacing;
    const float indent = fontSize * 1.4f;
    Scene& scene = *body->GetScene();

    float y = fontSize * 0.9f;  // from the body's top, downwards
    // Wraps first, because the number of lines fixes the label's height, and returns that height
    // for the caller to add to y. x is the label's left edge, measured from the body's centre
    // line.
    auto place = [&](const std::string& name, const std::string& text, int size, FontStyle style, float x,
                     float width, glm::vec4 color) {
        int lines = 1;
        const std::string wrapped = WrapToWidth(text, size, width, &lines, style);
        const float height = lines * LineHeightUnits(size, style) * lineSpacing;
        Text* label = MakeText(scene, body, name, At({0.5f, 1.0f}, {width, height}, {x + width * 0.5f, -y - height * 0.5f}),
                               wrapped, size, TextAnchor::UpperLeft, color);
        label->fontStyle = style;
        label->lineSpacing = lineSpacing;
        return height;
    };
    PageBlock::Kind previous = PageBlock::Kind::Heading;
    bool first = true;
    for (const PageBlock& block : blocks) {
        // The gap goes above a block, and a section start takes precedence over what came before.
        // With line at 50 the gaps are 55 at a section, 12.5 under a heading and 20 otherwise.
        if (!first) y += block.startsSection ? line * 1.1f : previous == PageBlock::Kind::Heading ? line * 0.25f : line * 0.4f;
        first = false;
        switch (block.kind) {
            case PageBlock::Kind::Heading:
                y += place("Heading", block.text, headingSize, FontStyle::Bold, left, mMeasure, kAccentColor);
                break;
            case PageBlock::Kind::Paragraph:
                y += place("Paragraph", block.text, fontSize, FontStyle::Normal, left, mMeasure, kTextColor);
                break;
            case PageBlock::Kind::Bullet: {
                // The mark hangs in the indent; every line of the item starts at the indent.
                MakeText(scene, body, "BulletMark",
                         At({0.5f, 1.0f}, {indent, line}, {left + indent * 0.45f, -y - line * 0.5f}), "\u2022", fontSize,
                         TextAnchor::UpperCenter, kAccentColor);
                // Narrowed by the same indent it is shifted by, so the right edge stays in line
                // with the paragraphs.
                y += place("Bullet", block.text, fontSize, FontStyle::Normal, left + indent, mMeasure - indent, kTextColor);
                break;
            }
        }
        previous = block.kind;
    }
    bodyRect->sizeDelta.y = y + fontSize * 2.0f;
    const SceneObject* viewport = body->GetParent();
    const RectTransform* viewportRect = viewport ? viewport->GetComponent<RectTransform>() : nullptr;
    const float viewportHeight = viewportRect ? viewportRect->GetLocalRect().height : 0.0f;
    // The upper bound is the furthest the page can scroll; a page shorter than its viewport gets 0
    // and stays at the top.
    bodyRect->anchoredPosition.y =
        std::clamp(readAt * bodyRect->sizeDelta.y, 0.0f, std::max(0.0f, bodyRect->sizeDelta.y - viewportHeight));
}

}  // namespace vr360
