#pragma once
// WrapTextMesh: breaks the text of the 3D text mesh on its object into lines of a width, and cuts
// it with "…" (U+2026) after LineNum lines. The walk is over Unicode characters (code points);
// advance widths come from the mesh's font at the mesh's size and style. A line that overflows
// breaks at its last space, which the break replaces, so English words stay whole; a line
// without one (Japanese, or a word wider than the whole line) breaks before the overflowing
// character. The last line is cut at the overflowing character.
//
// A wrapped text is wrapped again from its own words when its font's faces change (a font that
// the browser fetches later has arrived: characters it lacked, measured 0 wide, have widths now),
// unless the text has been set to another since.
//
// Threads: main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/Behaviour.h"

namespace vr360 {

class WrapTextMesh : public Behaviour {
    VR360_CLONEABLE(WrapTextMesh)
public:
    bool IsWrapOnStart = true;
    int LineNum = 1;
    float WrapWidth = 390.0f;

    void Start() override;
    void Update() override;
    void Wrap(float MaxWidth);

    // The advance width of a character; none when the font cannot report it.
    using AdvanceLookup = std::function<std::optional<float>(char32_t)>;
    // The wrapping walk on UTF-8 text; a character whose width is unknown counts 0 (and is
    // logged).
    static std::string WrapText(const std::string& text, float maxWidth, int lineNum, const AdvanceLookup& advance);

private:
    // The last Wrap: the text before and after it, its width and the font's faces it measured.
    bool mHasWrapped = false;
    std::string mUnwrapped, mWrapped;
    float mWrappedWidth = 0.0f;
    std::uint64_t mWrappedFaces = 0;
};

}  // namespace vr360
