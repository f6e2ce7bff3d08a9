// Mipmap levels made on the CPU: the sizes GL expects for each level (odd sides round down,
// never below 1, down to 1×1) and pixels that are the mean of those beneath them.

#include <gtest/gtest.h>

#include "engine/render/PixelImage.h"

namespace vr360 {
namespace {

PixelImage Blank(int width, int height) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return image;
}

TEST(HalvedLevelsTest, LevelSizesAreThoseGlCountsDownToOnePixel) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> sizes;
    };
    const Case cases[] = {
        {512, 256, {{256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}},
        {5, 3, {{2, 1}, {1, 1}}},
        {1, 4, {{1, 2}, {1, 1}}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<PixelImage> levels = HalvedLevels(Blank(c.width, c.height));
        ASSERT_EQ(levels.size(), c.sizes.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, c.sizes[i].first) << c.width << "x" << c.height << " level " << i + 1;
            EXPECT_EQ(levels[i].height, c.sizes[i].second) << c.width << "x" << c.height << " level " << i + 1;
            EXPECT_EQ(levels[i].rgba.size(), static_cast<std::size_t>(levels[i].width) * levels[i].height * 4);
        }
    }
    EXPECT_TRUE(HalvedLevels(PixelImage{}).empty());
}

TEST(HalvedLevelsTest, EachPixelIsTheMeanOfThoseBeneathIt) {
    // Columns alternate 0 and 200 in red; rows alternate 0 and 100 in green; blue is the column
    // number, alpha opaque.
    PixelImage image = Blank(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * 4 + x) * 4];
            p[0] = x % 2 ? 200 : 0;
            p[1] = y % 2 ? 100 : 0;
            p[2] = static_cast<std::uint8_t>(x * 10);
            p[3] = 255;
        }
    }
    const std::vector<PixelImage> levels = HalvedLevels(image);
    ASSERT_EQ(levels.size(), 2u);
    const std::uint8_t* left = levels[0].Pixel(0, 0);
    const std::uint8_t* right = levels[0].Pixel(1, 0);
    EXPECT_EQ(left[0], 100);
    EXPECT_EQ(left[1], 50);
    EXPECT_EQ(left[2], 5);    // columns 0 and 1
    EXPECT_EQ(right[2], 25);  // columns 2 and 3
    EXPECT_EQ(left[3], 255);
    // A row of one pixel's height averages pairs side by side.
    EXPECT_EQ(levels[1].Pixel(0, 0)[2], 15);
    EXPECT_EQ(levels[1].Pixel(0, 0)[0], 100);
}

}  // namespace
}  // namespace vr360
