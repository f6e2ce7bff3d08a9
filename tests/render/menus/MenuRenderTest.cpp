// The menu scenes drawn offscreen: real pointer clicks, the disabled Start picture, a layout
// that keeps every control on screen and apart in landscape and portrait, and the pictures
// that the docs show.

#include <algorithm>
#include <optional>
#include <sstream>
#include <vector>

#include "core/AppObject.h"
#include "core/Constants.h"
#include "engine/render/Screen.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Ui.h"
#include "engine/text/Utf8.h"
#include "menus/PageScroll.h"
#include "scenes/SceneBuilders.h"
#include "support/RenderTestSupport.h"

namespace vr360 {
namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class MenuRenderTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Resize(1280, 720);
        RegisterAllScenes(E().Scenes());
        E().Scenes().Register("TestStart", BuildBareScene);
        LoadAndRun("TestStart");
        E().GetReachability().Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    void Resize(int width, int height) {
        mGraphics.reset();
        mWindow = &test::SharedOffscreenWindow(width, height);
        MakeGraphics();
        mWidth = width;
        mHeight = height;
    }
    void Open(const std::string& name) {
        LoadAndRun(name);
        RunFrames(2);
        ASSERT_EQ(E().Scenes().CurrentName(), name);
    }
    // The centre pixel of an object's rectangle in a capture (rows from the top).
    glm::ivec3 CentreColour(const PixelImage& image, const std::string& path) {
        SceneObject* object = S().Find(path);
        EXPECT_NE(object, nullptr) << path;
        if (!object) return {};
        const Rect r = *object->GetComponent<RectTransform>()->GetScreenRect();
        // Sample a little above the bottom edge, away from the icon and the label.
        const int x = static_cast<int>(r.x + r.width * 0.5f);
        const int y = static_cast<int>(r.y + r.height * 0.12f);
        return PixelAt(image, x, image.height - 1 - y);
    }
    // The brightest red value of a capture inside an object's rectangle (text is drawn white).
    int BrightestIn(const PixelImage& image, const std::string& path) {
        SceneObject* object = S().Find(path);
        EXPECT_NE(object, nullptr) << path;
        if (!object) return 0;
        const Rect r = *object->GetComponent<RectTransform>()->GetScreenRect();
        int brightest = 0;
        for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(image.height, static_cast<int>(r.y + r.height)); ++y) {
            for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(image.width, static_cast<int>(r.x + r.width)); ++x) {
                brightest = std::max(brightest, PixelAt(image, x, image.height - 1 - y).r);
            }
        }
        return brightest;
    }
    bool IsShown(const std::string& path) {
        SceneObject* object = S().Find(path, true);
        return object && object->IsActiveInHierarchy();
    }
    int mWidth = 0, mHeight = 0;
};

TEST_F(MenuRenderTest, PointerClicksSwitchTheMenuToggles) {
    AppObject::isGoggles() = false;
    Open(Constants::SCENE_NAME_MENU);
    ASSERT_TRUE(Click("OnVRTgl"));
    EXPECT_TRUE(AppObject::isGoggles());
    KeepScreenshot(Capture(), "menu");
    ASSERT_TRUE(Click("OffVRTgl"));
    EXPECT_FALSE(AppObject::isGoggles());
}

TEST_F(MenuRenderTest, DisabledStartIsDrawnGreyAndIgnoresClicks) {
    AppObject::isGoggles() = false;
    AppObject::isGyroFlg() = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    const PixelImage enabledPicture = Capture();
    const glm::ivec3 enabled = CentreColour(enabledPicture, "StartBtn");
    const int enabledLabel = BrightestIn(enabledPicture, "StartBtn/Label");
    const int enabledIcon = BrightestIn(enabledPicture, "StartBtn/Icon");

    AppObject::isGoggles() = true;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    const PixelImage picture = Capture();
    KeepScreenshot(picture, "select-gyro");
    const glm::ivec3 disabled = CentreColour(picture, "StartBtn");
    // Enabled is the blue accent; disabled is a grey with no blue cast.
    EXPECT_GT(enabled.b - enabled.r, 100);
    EXPECT_LT(std::abs(disabled.b - disabled.r), 40);
    // The label and the icon are dimmed with the plate: no longer white.
    EXPECT_GT(enabledLabel, 220);
    EXPECT_GT(enabledIcon, 220);
    EXPECT_LT(BrightestIn(picture, "StartBtn/Label"), 160);
    EXPECT_LT(BrightestIn(picture, "StartBtn/Icon"), 160);
    Click("StartBtn");
    RunFrames(2);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_SELECT_GYRO);
}

// The four screens the menus are looked at on: 16:9 both ways round (SafeAreaBounds moves Help
// and Licenses there), a 2400x1080 phone (at least twice as wide as high: it keeps them) and
// portrait.
const std::vector<glm::ivec2> kScreens{{1280, 720}, {1920, 1080}, {2400, 1080}, {720, 1280}};

bool Apart(const Rect& a, const Rect& b) {
    return a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height || b.y >= a.y + a.height;
}
bool Inside(const Rect& inner, const Rect& outer, float slack = 0.5f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}
std::string Describe(const Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height)) + ")";
}
float CentreX(const Rect& r) { return r.x + r.width * 0.5f; }
float CentreY(const Rect& r) { return r.y + r.height * 0.5f; }

Rect ScreenRect(const SceneObject* object) { return *object->GetComponent<RectTransform>()->GetScreenRect(); }

// Where a text's lines are drawn (pixels), as the UI lays them out at the size it rasterises.
Rect InkBlock(const Text& text) {
    const Rect r = ScreenRect(text.GetSceneObject());
    const Canvas* canvas = text.GetSceneObject()->GetComponent<RectTransform>()->GetCanvas();
    TextStyle style;
    style.fontSize = std::max(1, static_cast<int>(std::lround(text.fontSize * canvas->GetScaleFactor())));
    style.fontStyle = text.fontStyle;
    style.lineSpacing = text.lineSpacing;
    FontPtr font = text.font ? text.font : Font::Default();
    const TextLayout layout = LayoutText(*font, Utf8::Decode(text.text), style);
    const int column = static_cast<int>(text.alignment) % 3, row = static_cast<int>(text.alignment) / 3;
    const float x = r.x + (r.width - layout.width) * 0.5f * static_cast<float>(column);
    const float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + layout.height) * 0.5f : r.y + layout.height;
    return Rect{x, top - layout.height, layout.width, layout.height};
}

// The control a text is drawn on: its nearest ancestor that is a button or a toggle.
const SceneObject* PlateOf(const SceneObject* object) {
    for (const SceneObject* o = object->GetParent(); o; o = o->GetParent()) {
        if (o->GetComponent<Selectable>()) return o;
    }
    return nullptr;
}

TEST_F(MenuRenderTest, ChoiceScenesKeepTitlesControlsAndLabelsInPlaceAtEverySize) {
    struct Expected {
        std::string scene;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        std::vector<std::string> cards;
        bool goggles;
    };
    const std::vector<Expected> scenes{
        {Constants::SCENE_NAME_MENU,
         {"Title", "Subtitle", "OnVRTgl", "OffVRTgl", "NextBtn", "StartBtn", "HelpButton", "LicenseButton"},
         {},
         {"OffVRTgl", "OnVRTgl"},
         false},
        {Constants::SCENE_NAME_SELECT_GYRO,
         {"Title", "Subtitle", "BackBtn", "OnTgl", "OffTgl", "StartBtn", "HelpButton", "LicenseButton"},
         {"NextBtn"},
         {"OffTgl", "OnTgl"},
         false},
        {Constants::SCENE_NAME_SELECT_GYRO,
         {"Title", "Subtitle", "BackBtn", "OnTgl", "OffTgl", "NextBtn", "StartBtn", "HelpButton", "LicenseButton"},
         {},
         {"OffTgl", "OnTgl"},
         true},
        // Its scene binds nothing to a Next button, so it shows none.
        {Constants::SCENE_NAME_SELECT_VR,
         {"Title", "Subtitle", "BackBtn", "OnTgl", "OffTgl", "StartBtn", "HelpButton", "LicenseButton", "DwellDownBtn",
          "DwellTxt", "DwellUpBtn"},
         {"NextBtn"},
         {"OffTgl", "OnTgl"},
         true},
    };
    for (const glm::ivec2 size : kScreens) {
        Resize(size.x, size.y);
        const Rect screen{0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
        for (const Expected& e : scenes) {
            SCOPED_TRACE(e.scene + (e.goggles ? " goggles " : " ") + std::to_string(size.x) + "x" + std::to_string(size.y));
            AppObject::isGoggles() = e.goggles;
            Open(e.scene);
            for (const std::string& path : e.absent) EXPECT_EQ(S().Find(path), nullptr) << path << " is shown";

            // Every title and every control that shows is named, on the screen, and apart from
            // the others.
            std::vector<std::pair<std::string, Rect>> placed;
            for (const std::string& path : e.shown) {
                SceneObject* object = S().Find(path);
                ASSERT_NE(object, nullptr) << path;
                placed.emplace_back(path, ScreenRect(object));
            }
            for (Selectable* control : S().FindComponents<Selectable>()) {
                const std::string& name = control->GetSceneObject()->GetName();
                const bool listed = std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == name; });
                EXPECT_TRUE(listed) << "unexpected control " << control->GetSceneObject()->GetPath();
            }
            for (std::size_t i = 0; i < placed.size(); ++i) {
                EXPECT_TRUE(Inside(placed[i].second, screen)) << placed[i].first << " " << Describe(placed[i].second);
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_TRUE(Apart(placed[i].second, placed[j].second)) << placed[i].first << " overlaps " << placed[j].first;
                }
            }

            // Every label fits its plate, and a button's label keeps clear of its icon; the
            // scene's own titles fit the screen.
            for (Text* text : S().FindComponents<Text>()) {
                if (text->text.empty() || (text->font && text->font != Font::Default())) continue;  // icons
                const SceneObject* plate = PlateOf(text->GetSceneObject());
                if (plate && plate->GetName().find("Alert") != std::string::npos) continue;
                const Rect ink = InkBlock(*text);
                const std::string what = text->GetSceneObject()->GetPath() + " \"" + text->text + "\" " + Describe(ink);
                if (!plate) {
                    EXPECT_TRUE(Inside(ink, screen)) << what;
                    continue;
                }
                EXPECT_TRUE(Inside(ink, ScreenRect(plate))) << what << " leaves " << Describe(ScreenRect(plate));
                if (SceneObject* icon = plate->FindChild("Icon")) {
                    EXPECT_GE(ink.x, ScreenRect(icon).x + ScreenRect(icon).width * 0.75f) << what << " runs into the icon";
                }
            }

            // Help left of Licenses on one row, both under the cards and clear of them, on the
            // right in landscape and centred under the actions in portrait.
            const Rect help = ScreenRect(S().Find("HelpButton")), license = ScreenRect(S().Find("LicenseButton"));
            const Rect left = ScreenRect(S().Find(e.cards[0])), right = ScreenRect(S().Find(e.cards[1]));
            const Rect start = ScreenRect(S().Find("StartBtn"));
            EXPECT_LT(help.x + help.width, license.x) << "Help " << Describe(help) << " Licenses " << Describe(license);
            EXPECT_NEAR(CentreY(help), CentreY(license), 1.0f);
            EXPECT_LT(help.y + help.height, std::min(left.y, right.y)) << "Help beside the cards";
            EXPECT_LT(help.y + help.height, start.y + start.height * 0.5f) << "Help above the actions";
            // The cards side by side, level, centred on the screen.
            EXPECT_NEAR(CentreY(left), CentreY(right), 1.0f);
            EXPECT_LT(left.x + left.width, right.x);
            EXPECT_NEAR((left.x + right.x + right.width) * 0.5f, size.x * 0.5f, 2.0f);
            // Next and Start right under the cards, centred on them as a row.
            Rect row = start;
            if (SceneObject* next = S().Find("NextBtn")) {
                const Rect n = ScreenRect(next);
                EXPECT_LT(n.x + n.width, start.x) << "Next right of Start";
                EXPECT_NEAR(CentreY(n), CentreY(start), 1.0f);
                row = Rect{n.x, n.y, start.x + start.width - n.x, n.height};
            }
            EXPECT_NEAR(CentreX(row), size.x * 0.5f, 2.0f) << "actions off the content column " << Describe(row);
            const float band = std::min(left.y, right.y) - (row.y + row.height);
            EXPECT_GT(band, 0.0f);
            EXPECT_LT(band, size.y * 0.1f) << "empty band above the actions";
            if (size.y > size.x) {
                EXPECT_NEAR((help.x + license.x + license.width) * 0.5f, size.x * 0.5f, 2.0f) << "Help and Licenses off-centre";
            } else {
                EXPECT_GT(help.x, start.x + start.width) << "Help and Licenses not at the right";
                EXPECT_LT(size.x - (license.x + license.width), size.x * 0.05f);
            }
        }
    }
}

TEST_F(MenuRenderTest, PagesKeepTheirTitleAndAReadableColumnAtEverySize) {
    for (const glm::ivec2 size : kScreens) {
        Resize(size.x, size.y);
        const Rect screen{0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
        for (const std::string& scene : {Constants::SCENE_NAME_HELP, Constants::SCENE_NAME_LICENSE}) {
            SCOPED_TRACE(scene + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
            Open(scene);
            const Rect header = ScreenRect(S().Find("Header"));
            const Rect back = ScreenRect(S().Find("BackBtn"));
            const Rect title = InkBlock(*S().Find("Header/Title")->GetComponent<Text>());
            EXPECT_TRUE(Inside(back, screen)) << Describe(back);
            EXPECT_TRUE(Inside(title, header)) << Describe(title);
            EXPECT_TRUE(Apart(title, back)) << "title " << Describe(title) << " under Back " << Describe(back);
            EXPECT_TRUE(Inside(InkBlock(*S().Find("BackBtn/Label")->GetComponent<Text>()), back));

            // Headings stand out; every line of running text stays within a readable measure
            // and on the screen; bullet items hang: the mark in the indent, every line of the
            // item at the indent.
            SceneObject* body = S().Find("Viewport/Body");
            ASSERT_NE(body, nullptr);
            int headings = 0, bullets = 0;
            std::size_t longest = 0;
            std::optional<float> textLeft, bulletLeft;
            for (Text* text : body->GetComponentsInChildren<Text>()) {
                const std::string& kind = text->GetSceneObject()->GetName();
                const Rect ink = InkBlock(*text);
                EXPECT_GE(ink.x, 0.0f) << text->text;
                EXPECT_LE(ink.x + ink.width, size.x + 0.5f) << text->text;
                if (kind == "Heading") {
                    ++headings;
                    EXPECT_EQ(text->fontStyle, FontStyle::Bold);
                    EXPECT_GT(text->fontSize, body->FindChild("Paragraph")->GetComponent<Text>()->fontSize);
                } else if (kind == "Paragraph" || kind == "Bullet") {
                    for (const std::string& line : Split(text->text)) {
                        EXPECT_LE(Utf8::Decode(line).size(), 76u) << line;
                        longest = std::max(longest, Utf8::Decode(line).size());
                    }
                    std::optional<float>& left = kind == "Bullet" ? bulletLeft : textLeft;
                    if (!left) left = ink.x;
                    EXPECT_NEAR(ink.x, *left, 1.0f) << text->text;
                    bullets += kind == "Bullet";
                } else if (kind == "BulletMark") {
                    ASSERT_TRUE(textLeft);
                    EXPECT_GE(ink.x, *textLeft - 1.0f);
                }
            }
            EXPECT_GE(headings, 4);
            EXPECT_GE(longest, 45u) << "a measure far too short";
            if (scene == Constants::SCENE_NAME_HELP) {
                EXPECT_GE(bullets, 5);
                ASSERT_TRUE(textLeft && bulletLeft);
                EXPECT_GT(*bulletLeft, *textLeft + 10.0f) << "bullets without an indent";
            }
            // The page says that it scrolls, until its end is reached.
            EXPECT_TRUE(IsShown("Viewport/ScrollBar"));
            EXPECT_TRUE(IsShown("Viewport/MoreBelow"));
            auto* scroll = S().Find("Viewport")->GetComponent<PageScroll>();
            scroll->ScrollBy(scroll->MaxScrollOffset());
            RunFrames(1);
            EXPECT_FALSE(IsShown("Viewport/MoreBelow"));
            const Rect thumb = ScreenRect(S().Find("ScrollBar/Thumb"));
            EXPECT_NEAR(thumb.y, ScreenRect(S().Find("Viewport/ScrollBar")).y, 1.0f) << "thumb not at the end";
        }
    }
}

TEST_F(MenuRenderTest, TheMouseWheelScrollsBothPages) {
    for (const std::string& scene : {Constants::SCENE_NAME_HELP, Constants::SCENE_NAME_LICENSE}) {
        SCOPED_TRACE(scene);
        Open(scene);
        const auto* scroll = S().Find("Viewport")->GetComponent<PageScroll>();
        ASSERT_GT(scroll->MaxScrollOffset(), 0.0f);
        // Turned towards the user for a few notches, one a frame: the page reads on down.
        for (int i = 0; i < 3; ++i) {
            E().GetInput().AddWheel(-1.0f);
            RunFrames(1);
        }
        const float down = scroll->ScrollOffset();
        EXPECT_GT(down, 0.0f);
        // Away from the user, further than it went: back at the top, and no further.
        for (int i = 0; i < 6; ++i) {
            E().GetInput().AddWheel(1.0f);
            RunFrames(1);
        }
        EXPECT_EQ(scroll->ScrollOffset(), 0.0f);
        RunFrames(3);  // a wheel at rest moves nothing
        EXPECT_EQ(scroll->ScrollOffset(), 0.0f);
    }
}

TEST_F(MenuRenderTest, AResizedWindowLaysThePageOutAgain) {
    // Lines of running text on the page, and how far down the page the reader is.
    const auto lines = [&] {
        std::size_t count = 0;
        for (Text* text : S().Find("Viewport/Body")->GetComponentsInChildren<Text>()) count += Split(text->text).size();
        return count;
    };
    const auto readAt = [&] {
        const auto* body = S().Find("Viewport/Body")->GetComponent<RectTransform>();
        return body->anchoredPosition.y / body->GetLocalRect().height;
    };
    Open(Constants::SCENE_NAME_HELP);
    auto* scroll = S().Find("Viewport")->GetComponent<PageScroll>();
    scroll->ScrollBy(scroll->MaxScrollOffset() * 0.5f);
    const std::size_t wideLines = lines();
    const float wideReadAt = readAt();

    // Turned to portrait: the canvas matches the new shorter side, the text is broken again for
    // the narrower column, and the reader stays at the same place of the page.
    Resize(720, 1280);
    RunFrames(2);
    EXPECT_EQ(S().Find("Canvas")->GetComponent<Canvas>()->matchWidthOrHeight, 0.0f);
    EXPECT_GT(lines(), wideLines);
    for (Text* text : S().Find("Viewport/Body")->GetComponentsInChildren<Text>()) {
        const Rect ink = InkBlock(*text);
        EXPECT_GE(ink.x, 0.0f) << text->text;
        EXPECT_LE(ink.x + ink.width, 720.5f) << text->text;
    }
    EXPECT_NEAR(readAt(), wideReadAt, 0.02f);
    KeepScreenshot(Capture(), "help-portrait");

    // And back: the wide column again.
    Resize(1280, 720);
    RunFrames(2);
    EXPECT_EQ(S().Find("Canvas")->GetComponent<Canvas>()->matchWidthOrHeight, 1.0f);
    EXPECT_EQ(lines(), wideLines);
}

TEST_F(MenuRenderTest, AResizedWindowGetsTheChoiceSceneLaidOutAgainOnceNoAlertShows) {
    // Help and Licenses centred under the actions is the portrait layout.
    const auto laidOutInPortrait = [&] {
        const Rect help = ScreenRect(S().Find("HelpButton")), license = ScreenRect(S().Find("LicenseButton"));
        return std::abs((help.x + license.x + license.width) * 0.5f - Screen::Width() * 0.5f) < 2.0f;
    };
    AppObject::isGoggles() = false;
    Open(Constants::SCENE_NAME_MENU);
    ASSERT_TRUE(Click("OnVRTgl"));
    ASSERT_FALSE(laidOutInPortrait());

    // The network alert is up: the scene stays as it is while the alert shows.
    E().GetReachability().Force(NetworkReachability::NotReachable);
    ASSERT_TRUE(Click("StartBtn"));
    ASSERT_TRUE(IsShown("NetworkAlert"));
    Resize(720, 1280);
    RunFrames(3);
    EXPECT_TRUE(IsShown("NetworkAlert"));
    EXPECT_FALSE(laidOutInPortrait());

    // Closed: the menu comes back laid out for portrait, with the mode the user chose.
    ASSERT_TRUE(Click("NetworkAlertCloseButton"));
    RunFrames(3);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
    EXPECT_TRUE(laidOutInPortrait());
    EXPECT_TRUE(S().Find("OnVRTgl")->GetComponent<Toggle>()->GetIsOn());
    EXPECT_TRUE(AppObject::isGoggles());

    // A selection scene follows too (Start alone in its row without goggles).
    AppObject::isGoggles() = false;
    AppObject::isGyroFlg() = false;
    Open(Constants::SCENE_NAME_SELECT_GYRO);
    Resize(1280, 720);
    RunFrames(3);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_SELECT_GYRO);
    EXPECT_FALSE(laidOutInPortrait());
    EXPECT_NEAR(CentreX(ScreenRect(S().Find("StartBtn"))), 640.0f, 2.0f);
    EXPECT_TRUE(S().Find("OffTgl")->GetComponent<Toggle>()->GetIsOn());
}

TEST_F(MenuRenderTest, PagesForTheDocs) {
    AppObject::isGoggles() = true;
    AppObject::isVRMode() = true;
    Open(Constants::SCENE_NAME_SELECT_VR);
    KeepScreenshot(Capture(), "select-vr");
    AppObject::beforeScene_help() = Constants::SCENE_NAME_MENU;
    Open(Constants::SCENE_NAME_HELP);
    KeepScreenshot(Capture(), "help");
    ASSERT_TRUE(Click("BackBtn"));
    RunFrames(1);
    EXPECT_EQ(E().Scenes().CurrentName(), Constants::SCENE_NAME_MENU);
    Open(Constants::SCENE_NAME_LICENSE);
    KeepScreenshot(Capture(), "license");
    Resize(720, 1280);
    Open(Constants::SCENE_NAME_MENU);
    KeepScreenshot(Capture(), "menu-portrait");
}

}  // namespace
}  // namespace vr360
