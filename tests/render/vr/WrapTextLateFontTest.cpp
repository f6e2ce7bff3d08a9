// WrapTextMesh with a font that arrives after the text was wrapped (the browser page fetches
// its whole CJK font when a catalogue text first lacks a glyph): the text is wrapped again.

#include <memory>
#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "support/LateFontBackend.h"
#include "support/RenderTestSupport.h"
#include "vr/WrapTextMesh.h"

namespace vr360::test {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

using WrapTextLateFontTest = RenderTest;

// A title wrapped while its kanji had no font (each measured 0 wide, so no break) is wrapped
// again once the font has arrived: to lines of the width, cut with "…" after the last.
TEST_F(WrapTextLateFontTest, ATitleWrappedBeforeItsFontArrivedIsWrappedAgain) {
    auto backend = std::make_shared<LateFontBackend>(kDejaVu, kCjk);
    auto font = std::make_shared<Font>("DejaVu Sans", backend, std::make_shared<std::uint64_t>(0));
    SceneObject* object = S().CreateObject("Title");
    auto* text = object->AddComponent<TextMesh>();
    text->SetFontSize(32);
    text->SetFont(font);
    text->SetText("漢字漢字漢字漢字漢字");
    auto* wrap = object->AddComponent<WrapTextMesh>();
    wrap->IsWrapOnStart = false;
    wrap->LineNum = 2;
    // The kanji's width once the CJK font is in (all of these are as wide).
    const float kanji = *Font("CJK", std::make_shared<LateFontBackend>(kCjk, kCjk), std::make_shared<std::uint64_t>(0)).GetAdvance(U'漢', 32);
    wrap->Wrap(3.5f * kanji);
    RunFrames(2);
    EXPECT_EQ(text->GetText(), "漢字漢字漢字漢字漢字") << "nothing to measure, nothing wrapped";

    backend->Arrive();
    RunFrames(2);
    EXPECT_EQ(text->GetText(), "漢字漢\n字漢字…");
    // Set to another text since, it is left as set.
    text->SetText("字");
    backend->Change();
    RunFrames(2);
    EXPECT_EQ(text->GetText(), "字");
}

}  // namespace
}  // namespace vr360::test
