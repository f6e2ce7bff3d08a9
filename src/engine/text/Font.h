#pragma once
// Font: glyphs through FreeType from fonts that the platform's font backend finds (FontBackend.h;
// fontconfig on the desktop), rasterised into a glyph atlas texture, with the metrics that
// layout and WrapTextMesh use.
//
// `Font::Default()` is DejaVu Sans. A character the font lacks is taken from whichever installed
// font fontconfig names for it (a CJK font when one is installed, the Material icons font for
// icon code points; the backend decides). Styles: a face of that style when the family has one, otherwise a
// synthesised bold or slant.
//
// Metrics are in pixels at the given font size (the size glyphs are rasterised at). An advance
// is FreeType's hinted advance of the glyph; lines are as wide as the sum of their advances.
//
// The atlas: one texture per font that keeps its pixels in memory (it fills glyph by glyph).
// It starts small (a menu's glyphs fit in kFirstAtlasSize, cheap to make and upload at start)
// and doubles when full, up to kMaxAtlasSize; full at that size it is cleared. Either way its
// version moves on, so text built against an older version builds itself again.
//
// A backend whose fonts change (FontBackend::Generation: a font fetched later has arrived) makes
// every font resolve its faces again and start its atlas afresh, as when the atlas is cleared.
//
// Threads: main thread only. Each engine has its own fonts and backend (Font::Get gives the
// current engine's), made on first use; a font lives while its engine or any holder keeps it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/text/FontBackend.h"

namespace vr360 {

struct CharacterInfo {
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    float advance = 0.0f;  // pixels
};

struct Glyph {
    float advance = 0.0f;            // pixels
    int width = 0, height = 0;       // bitmap size, pixels
    int bearingX = 0, bearingY = 0;  // bitmap's left and top relative to the pen on the baseline
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates (v = 0 at the top)
};

class Font {
public:
    static constexpr const char* kDefaultFamily = "DejaVu Sans";
    static constexpr int kDefaultSize = 16;
    // The atlas's side when a font is made, and the most it grows to.
    static constexpr int kFirstAtlasSize = 512;
    static constexpr int kGlyphGap = 4;  // clear texels around each glyph in the atlas
    static constexpr int kMaxAtlasSize = 2048;

    // The current engine's font of a family (the backend's best match for it); never none,
    // falling back to the default family.
    static std::shared_ptr<Font> Get(const std::string& family = kDefaultFamily);
    static std::shared_ptr<Font> Default() { return Get(kDefaultFamily); }

    const std::string& Family() const { return mFamily; }

    // The advance of a character at a size and style; false when no installed font has it
    // (`info` is left unchanged then).
    bool GetCharacterInfo(char32_t character, CharacterInfo& info, int size, FontStyle style = FontStyle::Normal);
    std::optional<float> GetAdvance(char32_t character, int size, FontStyle style = FontStyle::Normal);

    float LineHeight(int size, FontStyle style = FontStyle::Normal);
    float Ascender(int size, FontStyle style = FontStyle::Normal);

    // Renderer: the glyph, rasterised into the atlas on first use; none when missing.
    const Glyph* GetGlyph(char32_t character, int size, FontStyle style);
    const TexturePtr& Atlas() const { return mAtlas; }
    // Moves on when the atlas starts again, also when the backend's fonts have changed (a text
    // built before then is built again).
    std::uint64_t AtlasVersion() {
        FollowBackend();
        return mAtlasVersion;
    }
    // Moves on when the backend's fonts have changed (a font fetched later has arrived): what was
    // measured before then (a wrapped text's widths) is to be measured again.
    std::uint64_t FacesVersion() {
        FollowBackend();
        return mBackendGeneration;
    }
    // How many times any font's atlas of the current engine was cleared: text built across a
    // clear is built again.
    static std::uint64_t AtlasClears();

    ~Font();
    // A font of `family` from `backend`; every clear of its atlas counts in `clears`.
    Font(std::string family, std::shared_ptr<FontBackend> backend, std::shared_ptr<std::uint64_t> clears);

private:
    struct Face;
    Face* FaceFor(char32_t character, FontStyle style);
    Face* OpenFace(const std::string& file, int index, FontStyle wanted);
    // Resolves faces and glyphs again when the backend's fonts have changed since they were.
    void FollowBackend();
    bool PlaceInAtlas(int width, int height, int& x, int& y);
    // Starts the atlas again empty, at `side` pixels square.
    void ResetAtlas(int side);

    std::string mFamily;
    std::shared_ptr<FontBackend> mBackend;
    std::shared_ptr<std::uint64_t> mClears;
    std::map<FontStyle, Face*> mPrimary;
    std::map<std::pair<char32_t, FontStyle>, Face*> mFallback;
    std::map<std::string, std::unique_ptr<Face>> mFaces;  // by file, index and style
    std::map<std::tuple<char32_t, int, FontStyle>, std::optional<Glyph>> mGlyphs;
    TexturePtr mAtlas;
    std::uint64_t mAtlasVersion = 1;
    std::uint64_t mBackendGeneration = 0;
    int mShelfX = 0, mShelfY = 0, mShelfHeight = 0;
    int mAtlasSide = kFirstAtlasSize;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace vr360
