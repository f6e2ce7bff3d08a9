/*
 * Finds a font file once per process, opens it with FreeType for each painter and blends text into
 * a Raster as glyph bitmaps. A failed step in the constructor leaves the face null and a reason in
 * mError, and DrawCentred then returns at once. Drawing collects the glyphs before painting, since
 * the text's width must be known to centre it.
 */
#include "server/demo/TextPainter.h"

#include <cmath>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace vr360::server::demo {

struct TextPainter::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace {

// fontconfig keeps process-wide caches that are not safe to fill from several threads at
// once, so the file is looked up once, by the first painter, and shared.
std::string LookUpBoldSansFile() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        // path points into match, so it is copied before that pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

const std::string& BoldSansFile() {
    // A local static is initialised once while other threads wait for it. An empty result is kept
    // too, so a failed search is not repeated.
    static const std::string file = LookUpBoldSansFile();
    return file;
}

}  // namespace

TextPainter::TextPainter() : mImpl(std::make_unique<Impl>()) {
    const std::string& file = BoldSansFile();
    if (file.empty()) {
        mError = "no font for \"DejaVu Sans:bold\" (fonts-dejavu-core)";
        return;
    }
    if (FT_Init_FreeType(&mImpl->library) != 0) {
        mError = "FreeType did not start";
        return;
    }
    if (FT_New_Face(mImpl->library, file.c_str(), 0, &mImpl->face) != 0) {
        mImpl->face = nullptr;
        mError = "cannot open the font " + file;
    }
}

TextPainter::~TextPainter() {
    // The face belongs to the library and must go first: FT_Done_FreeType frees remaining faces
    // and would leave this handle dangling.
    if (mImpl->face) FT_Done_Face(mImpl->face);
    if (mImpl->library) FT_Done_FreeType(mImpl->library);
}

bool TextPainter::Available() const { return mImpl->face != nullptr; }

// Though const, this changes the face's size and glyph slot, so calls on one painter must not
// overlap in time.
void TextPainter::DrawCentred(Raster& raster, const std::string& text, float cx, float cy, int pixelHeight,
                              Rgb colour, Rgb shadow, int outline) const {
    FT_Face face = mImpl->face;
    if (!face || pixelHeight <= 0) return;
    // The cap height of DejaVu Sans is about 0.73 of its em.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(pixelHeight / 0.73)));

    struct Glyph {
        std::vector<std::uint8_t> coverage;
        int width = 0, rows = 0, left = 0, top = 0, penX = 0;
    };
    std::vector<Glyph> glyphs;
    int pen = 0;
    for (unsigned char c : text) {
        // The next load overwrites the slot, which is why each bitmap is copied out. A character
        // that fails to load is left out and takes no width.
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.penX = pen;
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
        for (int r = 0; r < g.rows; ++r)
            for (int col = 0; col < g.width; ++col)
                g.coverage[static_cast<std::size_t>(r) * g.width + col] = slot->bitmap.buffer[r * slot->bitmap.pitch + col];
        // The advance is in 64ths of a pixel: 1984 becomes 31.
        pen += static_cast<int>(slot->advance.x >> 6);
        glyphs.push_back(std::move(g));
    }
    const int originX = static_cast<int>(std::lround(cx - pen / 2.0f));
    // Rows grow downwards, so half a cap height is added to centre capitals on cy: 200 with a
    // height of 36 puts the baseline at 218.
    const int baseline = static_cast<int>(std::lround(cy + pixelHeight / 2.0f));

    auto paint = [&](int dx, int dy, Rgb c) {
        for (const Glyph& g : glyphs)
            for (int r = 0; r < g.rows; ++r)
                for (int col = 0; col < g.width; ++col) {
                    const std::uint8_t a = g.coverage[static_cast<std::size_t>(r) * g.width + col];
                    if (a) raster.Blend(originX + g.penX + g.left + col + dx, baseline - g.top + r + dy, c, a / 255.0f);
                }
    };
    if (outline > 0) {
        // Stamps shifted copies in the shadow colour: an outline of 4 moves in steps of 2 and
        // paints 24 of them. The minimum step of 1 keeps an outline of 1 from looping for ever.
        for (int dy = -outline; dy <= outline; dy += std::max(1, outline / 2))
            for (int dx = -outline; dx <= outline; dx += std::max(1, outline / 2))
                if (dx || dy) paint(dx, dy, shadow);
    }
    paint(0, 0, colour);
}

}  // namespace vr360::server::demo
