// The widgets on real engine parts: WrapTextMesh on a TextMesh with the installed font,
// SafeAreaBounds on UI rectangles with the screen overridden to phone sizes.

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/render/Screen.h"
#include "engine/text/TextMesh.h"
#include "engine/ui/Ui.h"
#include "support/EngineTestSupport.h"
#include "vr/SafeAreaBounds.h"
#include "vr/WrapTextMesh.h"

namespace vr360 {
namespace {

// Each test builds its objects in the fixture's scene, lets a component act on them and reads the
// result back from the text mesh, the rectangles or the log. Wrapping is driven both ways: by a
// direct call to Wrap and by running a frame with the component's defaults. The safe-area
// component takes effect while it is being added, so the screen size, the safe area and the
// buttons have to be in place before that call.
class WidgetComponentsTest : public test::EngineTest {};

TEST_F(WidgetComponentsTest, WrapTextMeshMeasuresWithTheMeshFontAtItsSize) {
    SceneObject* title = S().CreateObject("Title");
    auto* mesh = title->AddComponent<TextMesh>();
    mesh->SetFontSize(40);
    // The advance is measured, not written down, so the expected strings hold for whatever
    // positive width the font gives this letter.
    const auto w = mesh->GetFont()->GetAdvance(U'W', 40);
    ASSERT_TRUE(w && *w > 0.0f);
    struct Case {
        int lines;
        std::string expected;
    } cases[] = {{1, "WWW\u2026"}, {2, "WWW\nWWW\u2026"}, {3, "WWW\nWWW\nWW"}};
    for (const Case& c : cases) {
        // Wrap writes its result back into the mesh, so the full eight letters are set again for
        // each case.
        mesh->SetText("WWWWWWWW");
        auto* wrap = title->AddComponent<WrapTextMesh>();
        wrap->IsWrapOnStart = false;
        wrap->LineNum = c.lines;
        // Three letters take 3.0 advances and a fourth would make 4.0, past 3.5, so a line holds
        // three. With three lines the eight letters split 3, 3 and 2 and need no ellipsis.
        wrap->Wrap(*w * 3.5f);
        EXPECT_EQ(mesh->GetText(), c.expected) << c.lines;
        title->DestroyComponent(wrap);
    }
}

TEST_F(WidgetComponentsTest, WrapOnStartUsesWrapWidthAndFittingTextStays) {
    SceneObject* title = S().CreateObject("Title");
    auto* mesh = title->AddComponent<TextMesh>();
    mesh->SetText("short");
    title->AddComponent<WrapTextMesh>();  // defaults: on start, one line, width 390
    // The default is to wrap on start, so a frame has to run before the text is read.
    RunFrames(1);
    EXPECT_EQ(mesh->GetText(), "short");
    EXPECT_TRUE(Log::Contains("テキスト修正：Title"));
}

TEST_F(WidgetComponentsTest, WrapWithoutTextMeshLogsBothLines) {
    Log::ClearHistory();
    SceneObject* plain = S().CreateObject("Plain");
    auto* wrap = plain->AddComponent<WrapTextMesh>();
    wrap->Wrap(100.0f);
    const auto history = Log::History();
    // Stops on fewer than two entries, because the unsigned size() - 2 below would wrap around and
    // index out of range.
    ASSERT_GE(history.size(), 2u);
    EXPECT_NE(history[history.size() - 2].find("テキスト修正：Plain"), std::string::npos);
    EXPECT_NE(history.back().find("TextMesh component not found."), std::string::npos);
}

TEST_F(WidgetComponentsTest, SafeAreaBoundsAtLandscapeWideAndPortraitScreens) {
    struct Case {
        const char* name;
        glm::ivec2 size;
        Rect safe;
        // Each anchor is a safe-area edge divided by the screen size: 96 / 1920 = 0.05 and (96 +
        // 1728) / 1920 = 0.95 in the first case.
        glm::vec2 anchorMin, anchorMax;
        bool moved;
    } cases[] = {
        {"1920x1080", {1920, 1080}, {96, 0, 1728, 1080}, {0.05f, 0.0f}, {0.95f, 1.0f}, true},
        {"2400x1080", {2400, 1080}, {120, 0, 2160, 1080}, {0.05f, 0.0f}, {0.95f, 1.0f}, false},
        {"portrait", {1080, 2340}, {0, 117, 1080, 2106}, {0.0f, 0.05f}, {1.0f, 0.95f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::OverrideSize(c.size);
        Screen::OverrideSafeArea(c.safe);
        SceneObject* panel = S().CreateObject("Panel");
        auto* rect = panel->AddComponent<RectTransform>();
        rect->anchorMin = {0.0f, 0.0f};
        rect->anchorMax = {1.0f, 1.0f};
        auto addButton = [&](const char* name, glm::vec2 position) {
            auto* r = S().CreateObject(name, panel)->AddComponent<RectTransform>();
            r->anchorMin = r->anchorMax = {1.0f, 1.0f};
            r->anchoredPosition = position;
            return r;
        };
        auto* help = addButton("HelpButton", {-80.0f, -60.0f});
        auto* license = addButton("LicenseButton", {-80.0f, -180.0f});
        panel->AddComponent<SafeAreaBounds>();
        EXPECT_NEAR(rect->anchorMin.x, c.anchorMin.x, 1e-6f);
        EXPECT_NEAR(rect->anchorMin.y, c.anchorMin.y, 1e-6f);
        EXPECT_NEAR(rect->anchorMax.x, c.anchorMax.x, 1e-6f);
        EXPECT_NEAR(rect->anchorMax.y, c.anchorMax.y, 1e-6f);
        if (c.moved) {
            EXPECT_EQ(help->anchorMin, glm::vec2(1.0f, 0.5f));
            EXPECT_EQ(help->anchorMax, glm::vec2(1.0f, 0.5f));
            // The offset is 540 on the portrait screen too, so it does not follow the screen
            // height. Help goes up to 480 and License down to -720, both from the middle of the
            // right edge.
            EXPECT_EQ(help->anchoredPosition, glm::vec2(-80.0f, -60.0f + 540.0f));
            EXPECT_EQ(license->anchorMin, glm::vec2(1.0f, 0.5f));
            EXPECT_EQ(license->anchoredPosition, glm::vec2(-80.0f, -180.0f - 540.0f));
        } else {
            EXPECT_EQ(help->anchorMin, glm::vec2(1.0f, 1.0f));
            EXPECT_EQ(help->anchoredPosition, glm::vec2(-80.0f, -60.0f));
            EXPECT_EQ(license->anchoredPosition, glm::vec2(-80.0f, -180.0f));
        }
        // The next case creates objects with the same names, so this panel is removed and a frame
        // run first.
        panel->Destroy();
        RunFrames(1);
    }
}

}  // namespace
}  // namespace vr360
