// Japanese text: kana and kanji, which DejaVu Sans lacks, come from the installed CJK font
// (WenQuanYi Micro Hei from install-deps) that fontconfig names for them, with FreeType's
// advances and drawn ink; Latin letters in the same string stay DejaVu Sans.

#include <filesystem>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "engine/ui/Ui.h"
#include "support/LateFontBackend.h"
#include "support/RenderTestSupport.h"

namespace vr360::test {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// The log line of WrapTextMesh and a few kanji of titles.
constexpr char32_t kJapanese[] = U"テキスト修正：漢字表示";

// FreeType's hinted advance from the file directly; none when the face has no such glyph.
std::optional<float> FileAdvance(const char* file, char32_t c, int size) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    std::optional<float> advance;
    if (FT_Init_FreeType(&lib) == 0 && FT_New_Face(lib, file, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (FT_Get_Char_Index(face, c) != 0 && FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
            advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        }
        FT_Done_Face(face);
    }
    if (lib) FT_Done_FreeType(lib);
    return advance;
}

class CjkTextTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(std::filesystem::exists(kCjk)) << kCjk << " missing: run scripts/install-deps.sh";
    }
};

TEST_F(CjkTextTest, KanaAndKanjiComeFromTheCjkFallbackWithItsAdvancesAndInk) {
    auto font = Font::Default();
    for (int size : {16, 32, 57}) {
        for (const char32_t* p = kJapanese; *p; ++p) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(*p) << " at " << std::dec << size);
            ASSERT_FALSE(FileAdvance(kDejaVu, *p, size)) << "DejaVu Sans has it: not a fallback case";
            CharacterInfo info;
            ASSERT_TRUE(font->GetCharacterInfo(*p, info, size));
            EXPECT_GT(info.advance, 0.0f);
            EXPECT_FLOAT_EQ(info.advance, *FileAdvance(kCjk, *p, size));
            const Glyph* glyph = font->GetGlyph(*p, size, FontStyle::Normal);
            ASSERT_NE(glyph, nullptr);
            EXPECT_GT(glyph->width, 0);
            EXPECT_GT(glyph->height, 0);
        }
    }
}

TEST_F(CjkTextTest, LatinLettersBesideJapaneseStayDejaVuSans) {
    SceneObject* object = S().CreateObject("Title");
    auto* text = object->AddComponent<TextMesh>();
    text->SetFontSize(32);
    text->SetText("Text テキスト修正：");
    auto font = text->GetFont();
    float expected = 0.0f;
    for (char32_t c : std::u32string(U"Text ")) {
        EXPECT_FLOAT_EQ(*font->GetAdvance(c, 32), *FileAdvance(kDejaVu, c, 32)) << static_cast<char>(c);
        expected += *FileAdvance(kDejaVu, c, 32);
    }
    // The CJK font has Latin letters too, narrower ones: the advance tells the two apart.
    EXPECT_NE(*FileAdvance(kDejaVu, U'T', 32), *FileAdvance(kCjk, U'T', 32));
    for (char32_t c : std::u32string(U"テキスト修正：")) expected += *FileAdvance(kCjk, c, 32);
    EXPECT_FLOAT_EQ(text->GetPixelSize().x, expected);
}

TEST_F(CjkTextTest, DrawnJapaneseSpansItsAdvances) {
    SceneObject* canvas = S().CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* label = S().CreateObject("Label", canvas);
    label->AddComponent<RectTransform>()->StretchToParent();
    auto* text = label->AddComponent<Text>();
    text->fontSize = 32;
    text->alignment = TextAnchor::MiddleLeft;
    RunFrames(1);

    text->text = "修";
    const auto one = InkColumns(Capture());
    ASSERT_GE(one.second, one.first) << "no ink for a kanji";
    text->text = "修修修修";
    const auto four = InkColumns(Capture());
    const float advance = *Font::Default()->GetAdvance(U'修', 32);
    EXPECT_NEAR(static_cast<float>(four.second - one.second), 3.0f * advance, 1.5f);
    EXPECT_NEAR(four.first, one.first, 0.5f);

    text->text = "テキスト修正：";
    const PixelImage frame = Capture();
    KeepScreenshot(frame, "text-japanese");
    const auto line = InkColumns(frame);
    // Ink from the first kana to the colon, whose ink lies inside the seventh cell.
    EXPECT_NEAR(line.first, one.first, 3.0f);
    EXPECT_GT(static_cast<float>(line.second - line.first), 6.0f * advance);
    EXPECT_LT(static_cast<float>(line.second - line.first), 7.0f * advance);
}

TEST_F(CjkTextTest, AGlyphLackingUntilItsFontArrivesIsDrawnOnceItHas) {
    auto backend = std::make_shared<LateFontBackend>(kDejaVu, kCjk);
    auto font = std::make_shared<Font>("DejaVu Sans", backend, std::make_shared<std::uint64_t>(0));
    auto* text = S().CreateObject("Title")->AddComponent<TextMesh>();
    text->SetFontSize(32);
    text->SetFont(font);
    text->SetText("A漢字");
    const float latin = *FileAdvance(kDejaVu, U'A', 32);
    EXPECT_FLOAT_EQ(text->GetPixelSize().x, latin);
    EXPECT_EQ(text->GetDrawMesh()->vertices.size(), 4u) << "one quad, the A's";
    EXPECT_EQ(backend->lacking, (std::vector<char32_t>{U'漢', U'字'}));
    // Frames go on before it arrives: the text is not built again, nor the font asked for again.
    for (int frame = 0; frame < 3; ++frame) EXPECT_FLOAT_EQ(text->GetPixelSize().x, latin);
    EXPECT_EQ(backend->lacking.size(), 2u);

    backend->Arrive();
    EXPECT_FLOAT_EQ(text->GetPixelSize().x, latin + *FileAdvance(kCjk, U'漢', 32) + *FileAdvance(kCjk, U'字', 32));
    EXPECT_EQ(text->GetDrawMesh()->vertices.size(), 12u) << "a quad for each of the three";
    EXPECT_EQ(backend->lacking.size(), 2u);
}

}  // namespace
}  // namespace vr360::test
