/*
 * Builds the rectangles, images and texts of the menu pages and breaks text into lines by
 * measuring it with the default font. MakeImage and MakeText go through MakeRect, so the
 * RectTransform is added and placed before the graphic component. WrapToWidth and LineHeightUnits
 * make no scene objects, so a caller can measure a text first and then choose the placement it
 * needs.
 */
#include "menus/MenuText.h"

#include <utility>

#include "engine/text/Font.h"
#include "engine/text/Utf8.h"

namespace vr360::menuui {

namespace {
void Apply(RectTransform& rt, const Placement& placement) {
    rt.anchorMin = placement.anchorMin;
    rt.anchorMax = placement.anchorMax;
    rt.anchoredPosition = placement.position;
    rt.sizeDelta = placement.size;
}
}  // namespace

Placement At(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) { return Placement{anchor, anchor, offset, size}; }

// The size is relative to the anchored span, so an inset is taken off twice, once for each side:
// an inset of 10 gives a size of -20 on both axes.
Placement Span(glm::vec2 anchorMin, glm::vec2 anchorMax, float inset) {
    return Placement{anchorMin, anchorMax, glm::vec2(0.0f), glm::vec2(-2.0f * inset)};
}

SceneObject* MakeRect(Scene& scene, SceneObject* parent, std::string name, const Placement& placement) {
    SceneObject* object = scene.CreateObject(std::move(name), parent);
    Apply(*object->AddComponent<RectTransform>(), placement);
    return object;
}

Image* MakeImage(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, glm::vec4 color) {
    auto* image = MakeRect(scene, parent, std::move(name), placement)->AddComponent<Image>();
    image->color = color;
    return image;
}

Text* MakeText(Scene& scene, SceneObject* parent, std::string name, const Placement& placement, std::string text,
               int fontSize, TextAnchor alignment, glm::vec4 color) {
    auto* label = MakeRect(scene, parent, std::move(name), placement)->AddComponent<Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->alignment = alignment;
    label->color = color;
    return label;
}

// Fills each line greedily: characters gather in `word`, and flushWord puts the finished word on
// the current line or starts a new one. A line's width is the sum of its characters' advances.
std::string WrapToWidth(const std::string& text, int fontSize, float widthUnits, int* lineCount, FontStyle style) {
    FontPtr font = Font::Default();
    std::u32string out;
    // Counting starts at one, so an empty text is reported as one line.
    int lines = 1;
    float lineWidth = 0.0f;
    std::u32string word;
    float wordWidth = 0.0f;
    // When the font gives no advance, a share of the font size stands in, 0.3 for a space and 0.5
    // for other characters: 6 and 10 units at size 20.
    const float space = font->GetAdvance(U' ', fontSize, style).value_or(fontSize * 0.3f);
    auto flushWord = [&] {
        if (word.empty()) return;
        // With a width of 100, a line at 60, a space of 5 and a word of 40, the sum is 105 and the
        // word moves down. The test for a non-empty line keeps a word that is too wide from
        // leaving an empty line before it.
        if (lineWidth > 0.0f && lineWidth + space + wordWidth > widthUnits) {
            out += U'\n';
            ++lines;
            lineWidth = 0.0f;
        } else if (lineWidth > 0.0f) {
            out += U' ';
            lineWidth += space;
        }
        out += word;
        lineWidth += wordWidth;
        word.clear();
        wordWidth = 0.0f;
    };
    for (char32_t c : Utf8::Decode(text)) {
        // Line breaks in the text are kept, blank lines included. The pending word goes out first
        // so that it stays on the line before the break.
        if (c == U'\n') {
            flushWord();
            out += U'\n';
            ++lines;
            lineWidth = 0.0f;
        } else if (c == U' ') {
            // The space itself is not written; flushWord adds one only between two words on a
            // line. Runs of spaces therefore shrink to one, and those at the start of a line
            // vanish.
            flushWord();
        } else {
            word += c;
            wordWidth += font->GetAdvance(c, fontSize, style).value_or(fontSize * 0.5f);
        }
    }
    // The last word has no space or line break after it to push it out.
    flushWord();
    if (lineCount) *lineCount = lines;
    return Utf8::Encode(out);
}

float LineHeightUnits(int fontSize, FontStyle style) { return Font::Default()->LineHeight(fontSize, style); }

}  // namespace vr360::menuui
