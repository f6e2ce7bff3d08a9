#pragma once
// TextPainter: draws lines of text into a Raster with FreeType, in the bold sans-serif face
// that fontconfig gives for "DejaVu Sans:bold" (fonts-dejavu-core). The same font file gives
// the same pixels, so pictures stay deterministic on a machine.
//
// Threads: one TextPainter per thread (a FreeType library is not shared between threads); the
// font file is looked up through fontconfig once per process.
// Without a usable font, Available() is false and drawing does nothing (the pictures keep
// their shapes and lose their labels; the reason is logged once by the caller).

#include <memory>
#include <string>

#include "server/demo/Raster.h"

namespace vr360::server::demo {

class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool Available() const;
    const std::string& Error() const { return mError; }

    // Draws `text` (ASCII) with its cap height `pixelHeight`, centred on
    // (cx, cy); x wraps around the picture. An outline of `outline` pixels in `shadow` colour
    // keeps it readable on any background.
    void DrawCentred(Raster& raster, const std::string& text, float cx, float cy, int pixelHeight, Rgb colour,
                     Rgb shadow, int outline = 0) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    std::string mError;
};

}  // namespace vr360::server::demo
