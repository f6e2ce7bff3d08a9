// The browser's font backend: the page ships its fonts (the Debian packages' files that the
// desktop finds through fontconfig) in its data under /fonts/, and this table names them. A
// family that is not here gets the default family; a character the family lacks is looked for
// in the CJK font (Font checks that the face has it).
//
// The CJK font is 5.2 MB, so the page's data holds only a subset of it: the glyphs of the app's
// own texts, made at build time (cmake/Vr360WebPage.cmake). The first time a character is
// lacking (a catalogue text in Chinese or Japanese), the whole font is fetched beside the page
// (fonts/ next to index.html; the page's locateFile gives its hashed name), without waiting for
// it: the browser's fetch runs on the page's event loop, between frames. Once it is in the file
// system, Generation() moves on, every font resolves its faces again, and the text is drawn
// again with the glyphs it lacked. A fetch that fails is logged, and the next lacking character
// tries again.
#include <emscripten.h>

#include <array>
#include <string_view>

#include "engine/Log.h"
#include "engine/text/FontBackend.h"

namespace vr360 {
namespace {

struct ShippedFont {
    std::string_view family;
    std::string_view regular;
    std::string_view bold;  // empty: the regular file, emboldened by Font
};

constexpr std::string_view kFontFolder = "/fonts/";
constexpr std::string_view kCjkFamily = "WenQuanYi Micro Hei";
constexpr std::array kShippedFonts{
    ShippedFont{"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    ShippedFont{"Material Icons", "MaterialIcons-Regular.ttf", ""},
    ShippedFont{kCjkFamily, "", ""},  // the subset or the whole font: CjkFile()
};
// The subset in the page's data, and the whole font: its name beside the page and its path in
// the file system once fetched.
constexpr std::string_view kCjkSubsetFile = "wqy-microhei-subset.ttf";
constexpr const char* kCjkWholeUrl = "fonts/wqy-microhei.ttc";
constexpr const char* kCjkWholePath = "/fonts/wqy-microhei.ttc";

FontFile InFolder(std::string_view file) { return FontFile{std::string(kFontFolder) + std::string(file), 0}; }

// The fetch's state, kept on the page's side (Module.vr360CjkFont): 1 fetching, 2 arrived and
// written to `path`, 3 failed.
void StartFetch(const char* url, const char* path) {
    // clang-format off
    EM_ASM({
        var url = UTF8ToString($0);
        var path = UTF8ToString($1);
        Module.vr360CjkFont = 1;
        fetch(locateFile(url)).then(function (reply) {
            if (!reply.ok) throw new Error('HTTP ' + reply.status);
            return reply.arrayBuffer();
        }).then(function (bytes) {
            FS.writeFile(path, new Uint8Array(bytes));
            Module.vr360CjkFont = 2;
        }).catch(function (error) {
            console.error('vr360: the CJK font ' + url + ' did not arrive: ' + error.message);
            Module.vr360CjkFont = 3;
        });
    }, url, path);
    // clang-format on
}

int FetchState() { return EM_ASM_INT({ return Module.vr360CjkFont | 0; }); }

class PageFonts final : public FontBackend {
public:
    std::optional<FontFile> Match(const std::string& family, FontStyle style) override {
        const ShippedFont* match = &kShippedFonts[0];
        for (const auto& font : kShippedFonts) {
            if (font.family == family) match = &font;
        }
        if (match->family == kCjkFamily) return CjkFile();
        return InFolder(IsBold(style) && !match->bold.empty() ? match->bold : match->regular);
    }
    std::optional<FontFile> MatchWith(const std::string&, FontStyle, char32_t) override { return CjkFile(); }

    void Lacking(char32_t) override {
        if (mState != State::Subset) return;
        mState = State::Fetching;
        Log::Info(std::string("Font: fetching the whole CJK font (") + kCjkWholeUrl + ")");
        StartFetch(kCjkWholeUrl, kCjkWholePath);
    }

    std::uint64_t Generation() override {
        if (mState != State::Fetching) return mGeneration;
        switch (FetchState()) {
            case 2:
                mState = State::Whole;
                ++mGeneration;
                Log::Info("Font: the whole CJK font has arrived");
                break;
            case 3:
                mState = State::Subset;
                break;
            default:
                break;
        }
        return mGeneration;
    }

private:
    enum class State { Subset, Fetching, Whole };

    FontFile CjkFile() const {
        return mState == State::Whole ? FontFile{kCjkWholePath, 0} : InFolder(kCjkSubsetFile);
    }

    State mState = State::Subset;
    std::uint64_t mGeneration = 0;
};

}  // namespace

std::unique_ptr<FontBackend> MakeFontBackend() { return std::make_unique<PageFonts>(); }

}  // namespace vr360
