#pragma once
// A font backend whose second font comes later, as the browser page's whole CJK font: until it
// arrives, the face named for any character the first font lacks is the first font again (as
// the page's subset lacks a catalogue's kanji), and the backend hears which characters are
// lacking; Arrive() brings the second font and moves Generation on.
//
// Threads: main thread only, as every font backend.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/FontBackend.h"

namespace vr360::test {

class LateFontBackend final : public FontBackend {
public:
    LateFontBackend(std::string first, std::string later) : mFirst(std::move(first)), mLater(std::move(later)) {}

    std::vector<char32_t> lacking;

    void Arrive() {
        mArrived = true;
        ++mGeneration;
    }
    // The fonts change again (the same files): what was measured is measured again.
    void Change() { ++mGeneration; }

    std::optional<FontFile> Match(const std::string&, FontStyle) override { return FontFile{mFirst, 0}; }
    std::optional<FontFile> MatchWith(const std::string&, FontStyle, char32_t) override {
        return FontFile{mArrived ? mLater : mFirst, 0};
    }
    void Lacking(char32_t character) override { lacking.push_back(character); }
    std::uint64_t Generation() override { return mGeneration; }

private:
    std::string mFirst, mLater;
    bool mArrived = false;
    std::uint64_t mGeneration = 0;
};

}  // namespace vr360::test
