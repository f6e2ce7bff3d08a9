// PixelBuffer: image storage whose growth leaves bytes uninitialised, with large buffers in
// huge-page-aligned blocks. Under AddressSanitizer a block freed the wrong way (a large block
// through operator delete, a small one through free) or a copy past the end stops the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/render/PixelBuffer.h"

namespace vr360 {
namespace {

TEST(PixelBufferTest, SmallAndLargeBlocksGrowShrinkCopyAndFreeTheirOwnWay) {
    constexpr std::size_t kLarge = std::size_t{3} << 22;  // 12 MiB: past the huge-page threshold
    struct Case {
        std::size_t first, second;
    };
    for (const Case c : {Case{16, kLarge}, Case{kLarge, 16}, Case{kLarge, kLarge + 4096}, Case{64, 1024}}) {
        PixelBuffer buffer;
        buffer.assign(c.first, 7);
        buffer.resize(c.second);  // a new block when growing; the old one freed the way it came
        const std::size_t kept = std::min(c.first, c.second);
        EXPECT_EQ(buffer[kept - 1], 7) << c.first << " → " << c.second;
        buffer.assign(c.second, 9);
        PixelBuffer copy = buffer;
        EXPECT_TRUE(copy == buffer);
        PixelBuffer moved = std::move(copy);
        EXPECT_EQ(moved.size(), c.second);
        EXPECT_EQ(moved.back(), 9);
        moved.shrink_to_fit();
        moved.clear();
        moved.shrink_to_fit();
    }
}

TEST(PixelBufferTest, ValuesGivenAreKept) {
    PixelBuffer buffer = {1, 2, 3, 4};
    buffer.resize(6, 5);
    EXPECT_EQ(buffer, (PixelBuffer{1, 2, 3, 4, 5, 5}));
    buffer.insert(buffer.begin(), 0);
    EXPECT_EQ(buffer.front(), 0);
    EXPECT_EQ(buffer.size(), 7u);
}

}  // namespace
}  // namespace vr360
