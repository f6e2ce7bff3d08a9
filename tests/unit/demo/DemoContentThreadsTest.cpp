// The demo catalogue generator draws its photos on all cores while the movie encodes on a
// thread of its own and both report progress; this test exists for the ThreadSanitizer build,
// which runs it to show that those threads share nothing unguarded.

#include <gtest/gtest.h>

#include "server/demo/DemoContent.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

TEST(DemoContentThreads, GenerationOnAllCoresFinishesEveryFile) {
    test::TempDir root;
    server::demo::DemoContentOptions options;
    options.size = server::demo::DemoSize::Small;
    options.showProgress = true;  // not a terminal here, so only the counters run
    const auto made = server::demo::EnsureDemoContent(root.Path() / "demo", options);
    ASSERT_TRUE(made.ok) << made.error;
    std::size_t packages = 0, thumbnails = 0;
    for (const auto& e : fs::directory_iterator(root.Path() / "demo/packages")) packages += e.file_size() > 0;
    for (const auto& e : fs::directory_iterator(root.Path() / "demo/thumbnails")) thumbnails += e.file_size() > 0;
    EXPECT_EQ(packages, 13u);
    EXPECT_EQ(thumbnails, 4u + 17u);
    for (const char* movie : {"harbour-lights.mp4", "garden-lanterns.mp4", "canyon-180.mp4"})
        EXPECT_GT(fs::file_size(root.Path() / "demo/videos" / movie), 1000u) << movie;
}

}  // namespace
}  // namespace vr360
