/*
 * Turns characters into glyphs in a texture atlas with FreeType. GetGlyph finds a face through
 * FaceFor and the backend, rasterises the character, packs the bitmap with PlaceInAtlas and caches
 * the result by character, size and style; the advance queries go through it too. When the
 * backend's generation changes or the atlas is full, ResetAtlas empties the glyph cache and raises
 * the counters that tell of it. Fonts are kept one per family in the current engine.
 */
#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "engine/Engine.h"
#include "engine/Log.h"

namespace vr360 {

// Owns one FreeType face and remembers the pixel size last set on it. The synth flags mean that
// bold or italic was asked for but the opened face does not have it, so GetGlyph must imitate it.
struct Font::Face {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    int size = 0;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
    void SetSize(int pixels) {
        if (size == pixels) return;
        // A width of 0 tells FreeType to use the height for both.
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
        size = pixels;
    }
};

namespace {

// FreeType's library handle: its process-wide set-up, made once and shared by every engine (it
// holds no font of the app; faces are each font's own).
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) Log::Error("FreeType cannot start");
        return lib;
    }();
    return library;
}

// The current engine's fonts and the backend they come from.
struct FontLibrary {
    std::shared_ptr<FontBackend> backend = MakeFontBackend();
    // One counter shared by the fonts of an engine, so AtlasClears() shows that some atlas was
    // reset without asking each font.
    std::shared_ptr<std::uint64_t> clears = std::make_shared<std::uint64_t>(0);
    std::map<std::string, std::shared_ptr<Font>> fonts;
};

FontLibrary& FontsOf(Engine& engine) { return engine.Owned<FontLibrary>(); }

}  // namespace

std::shared_ptr<Font> Font::Get(const std::string& family) {
    FontLibrary& library = FontsOf(Engine::Current());
    auto& font = library.fonts[family];
    if (!font) font = std::make_shared<Font>(family, library.backend, library.clears);
    return font;
}

std::uint64_t Font::AtlasClears() { return *FontsOf(Engine::Current()).clears; }

Font::Font(std::string family, std::shared_ptr<FontBackend> backend, std::shared_ptr<std::uint64_t> clears)
    : mFamily(std::move(family)), mBackend(std::move(backend)), mClears(std::move(clears)) {
    mBackendGeneration = mBackend->Generation();
    mAtlas = Texture::Create(kFirstAtlasSize, kFirstAtlasSize);
    mAtlas->SetKeepCpuImage(true);
    mAtlas->SetWrap(TextureWrap::Clamp);
    mAtlas->name = "glyph atlas " + mFamily;
}

Font::~Font() = default;

Font::Face* Font::OpenFace(const std::string& file, int index, FontStyle wanted) {
    // The wanted style belongs in the key because the synth flags depend on it: one file serving
    // both regular and bold needs two entries.
    const std::string key = file + "#" + std::to_string(index) + "#" + std::to_string(static_cast<int>(wanted));
    if (auto it = mFaces.find(key); it != mFaces.end()) return it->second.get();
    auto face = std::make_unique<Face>();
    if (!Library() || FT_New_Face(Library(), file.c_str(), index, &face->face) != 0) {
        Log::Warning("Font: cannot open " + file);
        // The failure is remembered, so the same file is not tried and logged again until
        // FollowBackend clears the faces.
        mFaces[key] = nullptr;
        return nullptr;
    }
    face->synthBold = IsBold(wanted) && !(face->face->style_flags & FT_STYLE_FLAG_BOLD);
    face->synthItalic = IsItalic(wanted) && !(face->face->style_flags & FT_STYLE_FLAG_ITALIC);
    Face* raw = face.get();
    mFaces[key] = std::move(face);
    return raw;
}

// Tries the family's own face for the style first, then a fallback chosen for this one character.
// Both answers are cached, null included, so the backend is asked once per key until its
// generation changes.
Font::Face* Font::FaceFor(char32_t character, FontStyle style) {
    auto primary = mPrimary.find(style);
    if (primary == mPrimary.end()) {
        Face* face = nullptr;
        if (auto file = mBackend->Match(mFamily, style)) face = OpenFace(file->path, file->index, style);
        if (!face) Log::Info("Font: no font found for " + mFamily);
        primary = mPrimary.emplace(style, face).first;
    }
    // Index 0 is FreeType's missing glyph, so it counts as not having the character.
    if (primary->second && FT_Get_Char_Index(primary->second->face, character) != 0) return primary->second;
    const auto key = std::make_pair(character, style);
    auto fallback = mFallback.find(key);
    if (fallback == mFallback.end()) {
        Face* face = nullptr;
        if (auto file = mBackend->MatchWith(mFamily, style, character)) face = OpenFace(file->path, file->index, style);
        // The backend's proposal is checked as well; a face without the character would draw the
        // missing-glyph box.
        if (face && FT_Get_Char_Index(face->face, character) == 0) face = nullptr;
        if (!face) mBackend->Lacking(character);
        fallback = mFallback.emplace(key, face).first;
    }
    return fallback->second;
}

void Font::FollowBackend() {
    const std::uint64_t generation = mBackend->Generation();
    if (generation == mBackendGeneration) return;
    mBackendGeneration = generation;
    // These two maps hold raw pointers into mFaces, so all three must be cleared together.
    mPrimary.clear();
    mFallback.clear();
    mFaces.clear();
    // The glyphs go with the faces; the texts built on them see the atlas start again.
    ResetAtlas(mAtlasSide);
}

// Returns null when no face has the character or it cannot be loaded or placed. The pointer leads
// into mGlyphs, so it must not be kept across a later call, which may reset the atlas.
const Glyph* Font::GetGlyph(char32_t character, int size, FontStyle style) {
    FollowBackend();
    size = std::max(1, size);
    const auto key = std::make_tuple(character, size, style);
    if (auto it = mGlyphs.find(key); it != mGlyphs.end()) return it->second ? &*it->second : nullptr;
    Face* face = FaceFor(character, style);
    if (!face) {
        mGlyphs[key] = std::nullopt;
        return nullptr;
    }
    // One face serves every size, so the size must be set before each load.
    face->SetSize(size);
    if (FT_Load_Char(face->face, character, FT_LOAD_DEFAULT) != 0) {
        mGlyphs[key] = std::nullopt;
        return nullptr;
    }
    FT_GlyphSlot slot = face->face->glyph;
    // Both change the loaded outline and so must precede rendering; emboldening also widens the
    // advance, which is read after it.
    if (face->synthItalic) FT_GlyphSlot_Oblique(slot);
    if (face->synthBold) FT_GlyphSlot_Embolden(slot);
    Glyph glyph;
    // FreeType advances are in 1/64 pixel: 608 gives 9.5.
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // A space has an empty bitmap: it takes no atlas room and is cached with its advance.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        int x = 0, y = 0;
        // Each glyph keeps a clear border of kGlyphGap texels: the atlas is mipmapped (text seen
        // small, as in the viewer's eye views, is filtered rather than aliased), and the smaller
        // levels must not blend a glyph's neighbours into its edge.
        const int cell = 2 * kGlyphGap;
        while (!PlaceInAtlas(glyph.width + cell, glyph.height + cell, x, y)) {
            // Full: a larger atlas, or at the largest size a cleared one; text that used the old
            // atlas rebuilds itself.
            const bool atLargest = mAtlasSide >= kMaxAtlasSize;
            // Doubles the side up to the maximum, so 512 becomes 1024 if that is allowed.
            // atLargest is read beforehand because the reset changes mAtlasSide.
            ResetAtlas(std::min(kMaxAtlasSize, mAtlasSide * 2));
            // A glyph that does not fit an empty atlas of the largest size never will, so the loop
            // ends here instead of resetting forever.
            if (atLargest && !PlaceInAtlas(glyph.width + cell, glyph.height + cell, x, y)) return nullptr;
            if (atLargest) break;
        }
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(glyph.width) * glyph.height * 4);
        for (int row = 0; row < glyph.height; ++row) {
            for (int col = 0; col < glyph.width; ++col) {
                std::uint8_t coverage = 0;
                const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Monochrome rows pack eight pixels a byte, leftmost in the highest bit:
                    // column 10 is byte 1, mask 0x20.
                    coverage = (line[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                } else {
                    coverage = line[col];
                }
                std::uint8_t* px = &rgba[(static_cast<std::size_t>(row) * glyph.width + col) * 4];
                px[0] = px[1] = px[2] = 255;
                px[3] = coverage;
            }
        }
        // Steps from the cell's corner to the glyph's own, leaving the same gap on every side.
        x += kGlyphGap;
        y += kGlyphGap;
        mAtlas->UpdateRegion(x, y, glyph.width, glyph.height, rgba.data());
        const auto side = static_cast<float>(mAtlasSide);
        glyph.u0 = static_cast<float>(x) / side;
        glyph.v0 = static_cast<float>(y) / side;
        glyph.u1 = static_cast<float>(x + glyph.width) / side;
        glyph.v1 = static_cast<float>(y + glyph.height) / side;
    }
    return &*(mGlyphs[key] = glyph);
}

// Packs cells left to right on shelves as tall as their tallest cell. With a side of 256 and
// mShelfX at 240, a width of 30 would reach 270, so a new shelf starts below. A failed call leaves
// x and y alone but may already have moved to a new shelf; GetGlyph resets the atlas after each
// failure.
bool Font::PlaceInAtlas(int width, int height, int& x, int& y) {
    if (width > mAtlasSide || height > mAtlasSide) return false;
    if (mShelfX + width > mAtlasSide) {
        mShelfY += mShelfHeight;
        mShelfX = 0;
        mShelfHeight = 0;
    }
    if (mShelfY + height > mAtlasSide) return false;
    x = mShelfX;
    y = mShelfY;
    mShelfX += width;
    mShelfHeight = std::max(mShelfHeight, height);
    return true;
}

// Starts an empty atlas of the given side. Glyph pointers handed out earlier become invalid and
// old texture coordinates no longer match, which the two counters let users of the atlas notice.
// The Texture object stays the same; only its image is replaced.
void Font::ResetAtlas(int side) {
    // Keeps the glyphs' metrics out of the cache too: they are rasterised again on demand.
    mGlyphs.clear();
    mShelfX = mShelfY = mShelfHeight = 0;
    mAtlasSide = side;
    PixelImage blank;
    blank.width = blank.height = side;
    blank.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
    mAtlas->SetImage(std::move(blank));
    ++mAtlasVersion;
    ++*mClears;
}

bool Font::GetCharacterInfo(char32_t character, CharacterInfo& info, int size, FontStyle style) {
    const Glyph* glyph = GetGlyph(character, size, style);
    if (!glyph) return false;
    info.index = character;
    info.size = size;
    info.style = style;
    info.advance = glyph->advance;
    return true;
}

// Goes through GetGlyph, so measuring a character also rasterises it and can reset the atlas.
std::optional<float> Font::GetAdvance(char32_t character, int size, FontStyle style) {
    const Glyph* glyph = GetGlyph(character, size, style);
    if (!glyph) return std::nullopt;
    return glyph->advance;
}

float Font::LineHeight(int size, FontStyle style) {
    // Must come first: it may destroy the faces that FaceFor would otherwise return.
    FollowBackend();
    Face* face = FaceFor(U' ', style);
    // Without a face the height is estimated: size 20 gives 24.
    if (!face) return static_cast<float>(size) * 1.2f;
    face->SetSize(std::max(1, size));
    return static_cast<float>(face->face->size->metrics.height) / 64.0f;
}

// Works like LineHeight, but without a face the whole size counts as the ascent.
float Font::Ascender(int size, FontStyle style) {
    FollowBackend();
    Face* face = FaceFor(U' ', style);
    if (!face) return static_cast<float>(size);
    face->SetSize(std::max(1, size));
    return static_cast<float>(face->face->size->metrics.ascender) / 64.0f;
}

}  // namespace vr360
