// Text: glyph advances are FreeType's, lines are as wide as their advances, and what is drawn
// on the screen spans that width.

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "engine/ui/Ui.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

// FreeType's own hinted advance, from the font file directly.
float FreeTypeAdvance(const char* file, char32_t c, int size) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, file, 0, &face), 0) << file;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    const float advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return advance;
}

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontMetrics, AdvancesMatchFreeTypeForSizesAndStyles) {
    struct Case {
        char32_t c;
        int size;
        FontStyle style;
        const char* file;
    };
    const Case cases[] = {
        {U'A', 16, FontStyle::Normal, kRegular}, {U'W', 40, FontStyle::Normal, kRegular},
        {U'i', 40, FontStyle::Normal, kRegular}, {U' ', 24, FontStyle::Normal, kRegular},
        {U'\u00e9', 30, FontStyle::Normal, kRegular}, {U'W', 40, FontStyle::Bold, kBold},
        {U'm', 13, FontStyle::Bold, kBold},
    };
    Engine engine;  // the fonts are an engine's
    auto font = Font::Default();
    for (const Case& c : cases) {
        CharacterInfo info;
        ASSERT_TRUE(font->GetCharacterInfo(c.c, info, c.size, c.style)) << static_cast<int>(c.c);
        EXPECT_FLOAT_EQ(info.advance, FreeTypeAdvance(c.file, c.c, c.size)) << static_cast<int>(c.c) << " at " << c.size;
    }
    // Bold is wider than regular: the style reaches the face.
    EXPECT_GT(*font->GetAdvance(U'W', 40, FontStyle::Bold), *font->GetAdvance(U'W', 40, FontStyle::Normal));
}

TEST(FontMetrics, ACharacterNoFontHasIsReportedMissing) {
    Engine engine;
    CharacterInfo info;
    info.advance = -1.0f;
    EXPECT_FALSE(Font::Default()->GetCharacterInfo(U'\u0378', info, 20));  // unassigned
    EXPECT_EQ(info.advance, -1.0f);
}

TEST(FontMetrics, IconCodePointsComeFromAFallbackFont) {
    // U+E88A ("home") is in the Material icons font, not in DejaVu Sans.
    Engine engine;
    EXPECT_TRUE(Font::Default()->GetAdvance(U'\ue88a', 24).has_value());
}

class TextRenderTest : public RenderTest {};

TEST_F(TextRenderTest, TextMeshBlockIsAsWideAsItsAdvancesAndBreaksLines) {
    SceneObject* object = S().CreateObject("Label");
    auto* text = object->AddComponent<TextMesh>();
    text->SetFontSize(40);
    text->SetText("ab\ncde");
    auto font = text->GetFont();
    const float first = *font->GetAdvance(U'a', 40) + *font->GetAdvance(U'b', 40);
    const float second = *font->GetAdvance(U'c', 40) + *font->GetAdvance(U'd', 40) + *font->GetAdvance(U'e', 40);
    const glm::vec2 size = text->GetPixelSize();
    EXPECT_FLOAT_EQ(size.x, std::max(first, second));
    EXPECT_FLOAT_EQ(size.y, 2.0f * font->LineHeight(40));
    EXPECT_EQ(text->GetText(), "ab\ncde");
}

TEST_F(TextRenderTest, TextMeshAnchorPlacesTheBlockAboutTheOrigin) {
    SceneObject* object = S().CreateObject("Label");
    auto* text = object->AddComponent<TextMesh>();
    text->SetFontSize(40);
    text->SetCharacterSize(0.5f);
    text->SetText("MMMM");
    text->SetAnchor(TextAnchor::MiddleCenter);
    const Bounds centred = text->GetBounds();
    EXPECT_NEAR(centred.Center().x, 0.0f, 0.3f);
    text->SetAnchor(TextAnchor::UpperLeft);
    const Bounds left = text->GetBounds();
    EXPECT_NEAR(left.min.x, 0.0f, 0.3f);
    EXPECT_LT(left.max.y, 0.01f);
    // World width: pixels × characterSize × units per pixel.
    const float width = text->GetPixelSize().x * 0.5f * TextMesh::kUnitsPerPixel;
    EXPECT_NEAR(left.Size().x, width, 0.5f);
}

TEST_F(TextRenderTest, DrawnTextSpansItsAdvances) {
    SceneObject* canvas = S().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* label = S().CreateObject("Label", canvas);
    auto* rect = label->AddComponent<RectTransform>();
    rect->StretchToParent();
    auto* text = label->AddComponent<Text>();
    text->fontSize = 32;
    text->alignment = TextAnchor::MiddleLeft;
    RunFrames(1);

    text->text = "H";
    const auto one = InkColumns(Capture());
    text->text = "HHHHHH";
    const PixelImage frame = Capture();
    const auto six = InkColumns(frame);
    KeepScreenshot(frame, "text-hhhhhh");
    ASSERT_GE(one.second, one.first);
    // Five more advances between the first glyph's ink and the last one's.
    const float advance = *Font::Default()->GetAdvance(U'H', 32);
    EXPECT_NEAR(static_cast<float>(six.second - one.second), 5.0f * advance, 1.5f);
    EXPECT_NEAR(six.first, one.first, 0.5f);
}

}  // namespace
}  // namespace vr360::test

namespace vr360::test {
namespace {

// The atlas starts small and grows when full; text laid out before the growth in the same
// frame is laid out again, so the frame that grows it looks like the frames after it.
TEST_F(TextRenderTest, AFrameThatGrowsTheAtlasDrawsEveryTextWhole) {
    FontPtr font = Font::Get("DejaVu Sans Mono");  // this test's own atlas, still at its first size
    ASSERT_EQ(font->Atlas()->Width(), Font::kFirstAtlasSize);
    SceneObject* canvas = S().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    const auto label = [&](const char* name, float y, int size, const char* words) {
        SceneObject* o = S().CreateObject(name, canvas);
        auto* rect = o->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(0.0f);
        rect->anchoredPosition = glm::vec2(4.0f, y);
        rect->sizeDelta = glm::vec2(300.0f, 60.0f);
        auto* text = o->AddComponent<Text>();
        text->font = font;
        text->fontSize = size;
        text->text = words;
        return text;
    };
    label("First", 180.0f, 30, "Hi there");
    // Large glyphs after it, more than the first atlas holds.
    label("Big", 0.0f, 120, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    const PixelImage growing = Capture();
    EXPECT_GT(font->Atlas()->Width(), Font::kFirstAtlasSize);
    const PixelImage after = Capture();
    ASSERT_EQ(growing.rgba.size(), after.rgba.size());
    EXPECT_TRUE(std::equal(growing.rgba.begin(), growing.rgba.end(), after.rgba.begin()));
    EXPECT_LT(InkColumns(after).first, 40);  // the first label is drawn
}

}  // namespace
}  // namespace vr360::test
