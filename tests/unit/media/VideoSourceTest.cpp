// Which sources the video player opens, and how logs show them.

#include <gtest/gtest.h>

#include "engine/media/VideoSource.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

TEST(VideoSource, OnlyHttpHttpsAndFilesInsideTheRootAreAccepted) {
    test::TempDir root;
    const std::string inside = (root.Path() / "Downlords" / "12" / "movie.mp4").string();
    struct Case {
        std::string url;
        bool accepted;
        bool stream;
        std::string target;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/files/a.mp4", true, true, "http://127.0.0.1:8080/files/a.mp4"},
        {"HTTPS://example.invalid/a.mp4", true, true, "https://example.invalid/a.mp4"},
        {"file://" + inside, true, false, inside},
        {"file://" + root.Path().string() + "/Downlords/12/../12/movie.mp4", true, false, inside},
        {"file://" + root.Path().string() + "/../elsewhere/movie.mp4", false, false, ""},
        {"file://" + root.Path().string(), false, false, ""},  // the root itself is no file inside it
        {"file:///etc/passwd", false, false, ""},
        {"file://movie.mp4", false, false, ""},
        {"ftp://127.0.0.1/a.mp4", false, false, ""},
        {"rtsp://127.0.0.1/a", false, false, ""},
        {"/tmp/a.mp4", false, false, ""},
        {"", false, false, ""},
        {std::string("http://127.0.0.1/a\n.mp4"), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const VideoSourceCheck check = CheckVideoSource(c.url, root.Path());
        EXPECT_EQ(check.accepted, c.accepted) << check.error;
        if (!c.accepted) {
            EXPECT_FALSE(check.error.empty());
            continue;
        }
        EXPECT_EQ(check.stream, c.stream);
        EXPECT_EQ(check.target, c.target);
        // A stream's demuxer may not open local files; a file's may not reach the network.
        EXPECT_EQ(check.protocols.find("file") != std::string::npos, !c.stream) << check.protocols;
        EXPECT_EQ(check.protocols.find("http") != std::string::npos, c.stream) << check.protocols;
    }
}

TEST(VideoSource, WithoutARootAnyAbsoluteFileIsAccepted) {
    EXPECT_TRUE(CheckVideoSource("file:///tmp/movie.mp4", {}).accepted);
    EXPECT_FALSE(CheckVideoSource("file://tmp/movie.mp4", {}).accepted);
}

TEST(VideoSource, LogsShowNoUserInformationOrQuery) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://user:secret@cdn.invalid/m.mp4?token=secret", "https://cdn.invalid/m.mp4"},
        {"http://127.0.0.1:9/files/m.mp4#t=10", "http://127.0.0.1:9/files/m.mp4"},
        {"http://127.0.0.1:9/files/a@b.mp4", "http://127.0.0.1:9/files/a@b.mp4"},
        {"http://secret@127.0.0.1", "http://127.0.0.1"},
        {"file:///data/Downlords/1/movie.mp4", "file:///data/Downlords/1/movie.mp4"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(LoggableSource(url), shown) << url;
}

}  // namespace
}  // namespace vr360
