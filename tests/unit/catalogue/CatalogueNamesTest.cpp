// Thumbnail cache names, and the page layout chosen by the records left.

#include <set>

#include <gtest/gtest.h>

#include "catalogue/LayoutConstants.h"
#include "catalogue/ThumbnailCache.h"

namespace vr360 {
namespace {

TEST(ThumbnailCacheTest, CacheNamesKeepTheLastSegmentAndDifferPerUrl) {
    const auto a = ThumbnailCache::CacheFileName("http://h/12/thumb.jpg");
    const auto b = ThumbnailCache::CacheFileName("http://h/13/thumb.jpg");
    const auto c = ThumbnailCache::CacheFileName("http://other/12/thumb.jpg");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->ends_with("-thumb.jpg")) << *a;
    EXPECT_EQ(std::set<std::string>({*a, *b, *c}).size(), 3u);
    EXPECT_EQ(ThumbnailCache::CacheFileName("http://h/12/thumb.jpg"), a) << "the same URL must find its file again";
    const auto query = ThumbnailCache::CacheFileName("http://h/t.jpg?v=2");
    ASSERT_TRUE(query);
    EXPECT_TRUE(query->ends_with("-t.jpg?v=2")) << *query;
    // A long segment is cut so that the name, and the atomic writer's temporary name, fit.
    const auto longName = ThumbnailCache::CacheFileName("http://h/" + std::string(400, 'x') + ".jpg");
    ASSERT_TRUE(longName);
    EXPECT_LE(longName->size() + 12, 255u);
}

TEST(ThumbnailCacheTest, SegmentsThatAreNoFileNameGetNoCacheName) {
    for (const char* url : {"http://h/dir/", "http://h/dir/.", "http://h/dir/..", "http://h/.hidden", "", "http://h/a\tb"}) {
        std::string why;
        EXPECT_EQ(ThumbnailCache::CacheFileName(url, &why), std::nullopt) << url;
        EXPECT_FALSE(why.empty()) << url;
    }
}

TEST(LayoutConstantsTest, TheTableIsChosenByTheRecordsLeftFromTheStart) {
    struct Case {
        std::size_t count, start, rows;
    } cases[] = {{9, 0, 4}, {9, 8, 1}, {6, 4, 2}, {7, 4, 3}, {5, 8, 1}, {1, 0, 1}, {0, 0, 1}};
    for (const Case& c : cases) EXPECT_EQ(ListLayoutRows(c.count, c.start), c.rows) << c.count << "/" << c.start;
    const ListItemPlacement left = ListItemPlacementFor(6, 4, 0);
    EXPECT_EQ(left.position, glm::vec3(-1.25f, 0.0f, 5.8f));
    EXPECT_EQ(left.yDegrees, 355);
    const ListItemPlacement right = ListItemPlacementFor(6, 4, 1);
    EXPECT_EQ(right.position, glm::vec3(1.25f, 0.0f, 5.8f));
    EXPECT_EQ(right.yDegrees, 5);
    // 330 is a turn of -30 degrees: the left card's front turns towards the middle.
    const glm::vec3 forward = ListItemPlacementFor(4, 0, 0).rotation * glm::vec3(0, 0, 1);
    EXPECT_LT(forward.x, -0.4f);
}

}  // namespace
}  // namespace vr360
