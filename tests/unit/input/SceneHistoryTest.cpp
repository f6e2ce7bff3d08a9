// The scenes the browser's back button steps through: a user's ways through the app, each as the
// scenes loaded in turn and the depth (history entries) after each.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/SceneHistory.h"

namespace vr360 {
namespace {

struct Way {
    const char* what;
    std::vector<std::string> loads;
    std::vector<std::size_t> depths;
};

TEST(SceneHistoryTest, EachSceneHasOneEntryAndGoingBackToOneDropsTheEntriesAboveIt) {
    const Way ways[] = {
        {"the first scene has an entry of its own", {"Menu"}, {1}},
        {"forward through the lists to a player", {"Menu", "ChannelList", "ContentList", "SlideshowPlayer"}, {1, 2, 3, 4}},
        {"back from a player to its list, then to another player",
         {"Menu", "ChannelList", "ContentList", "SlideshowPlayer", "ContentList", "VirtualTourPlayer"},
         {1, 2, 3, 4, 3, 4}},
        {"a scene loaded again keeps its depth", {"Menu", "ChannelList", "ContentList", "ContentList"}, {1, 2, 3, 3}},
        {"the end alert's OK loads the Menu again from the Menu", {"Menu", "Menu"}, {1, 1}},
        {"home to the Menu from deep inside", {"Menu", "ChannelList", "ContentList", "MoviePlayer", "Menu", "Help"},
         {1, 2, 3, 4, 1, 2}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        SceneHistory history;
        std::vector<std::size_t> depths;
        for (const std::string& scene : way.loads) depths.push_back(history.Loaded(scene));
        EXPECT_EQ(depths, way.depths);
        EXPECT_EQ(history.Depth(), way.depths.back());
    }
}

}  // namespace
}  // namespace vr360
