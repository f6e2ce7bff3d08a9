// What the app reads of HLS playlists itself: a master playlist's renditions (attributes in any
// order, quoted values with commas, tags between the tag and its URI), which rendition a device
// starts on, and where a rendition's or segment's URI leads.

#include <gtest/gtest.h>

#include "engine/media/HlsPlaylist.h"

namespace vr360 {
namespace {

TEST(HlsPlaylist, TheRenditionsOfAMasterPlaylistAreReadWithTheirSizes) {
    const std::string master =
        "\xEF\xBB\xBF#EXTM3U\r\n"
        "#EXT-X-VERSION:3\r\n"
        "#EXT-X-STREAM-INF:CODECS=\"avc1.640028,mp4a.40.2\",RESOLUTION=3840x1920,BANDWIDTH=8000000\r\n"
        "high/index.m3u8\r\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=900000\n"
        "#EXT-X-SOMETHING-NEW:1\n"
        "\n"
        "nosize.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1920x960\n"
        "https://cdn.example/mid.m3u8\n";
    ASSERT_TRUE(IsHlsPlaylist(master));
    const std::vector<HlsRendition> renditions = ReadHlsRenditions(master);
    ASSERT_EQ(renditions.size(), 3u);
    EXPECT_EQ(renditions[0].uri, "high/index.m3u8");
    EXPECT_EQ(renditions[0].width, 3840);
    EXPECT_EQ(renditions[0].height, 1920);
    EXPECT_EQ(renditions[0].bandwidth, 8000000);
    EXPECT_EQ(renditions[1].uri, "nosize.m3u8");
    EXPECT_EQ(renditions[1].width, 0);
    EXPECT_EQ(renditions[2].uri, "https://cdn.example/mid.m3u8");
    EXPECT_TRUE(ReadHlsRenditions("#EXTM3U\n#EXTINF:2,\nseg0.ts\n").empty()) << "a media playlist lists no renditions";
    EXPECT_FALSE(IsHlsPlaylist("<html>"));
}

TEST(HlsPlaylist, AMediaPlaylistsSegmentsIncludeItsInitialisationSegment) {
    const std::vector<std::string> segments =
        ReadHlsSegments("#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"800@0\"\n#EXTINF:2.0,\npart0.m4s\n#EXTINF:2.0,\npart1.m4s\n"
                        "#EXT-X-ENDLIST\n");
    EXPECT_EQ(segments, (std::vector<std::string>{"init.mp4", "part0.m4s", "part1.m4s"}));
}

TEST(HlsPlaylist, TheDeviceStartsOnTheWidestRenditionItsTexturesHold) {
    const auto r = [](int width, long long bandwidth) { return HlsRendition{"x", width, width / 2, bandwidth}; };
    struct Case {
        const char* name;
        std::vector<HlsRendition> renditions;
        int maxWidth;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"the widest that fits", {r(1920, 2), r(3840, 8), r(7680, 20)}, 4096, 1},
        {"all fit: the widest", {r(1920, 2), r(7680, 20), r(3840, 8)}, 8192, 1},
        {"exactly the limit fits", {r(8192, 20), r(4096, 8)}, 8192, 0},
        {"of equal widths the higher bandwidth", {r(3840, 8), r(3840, 12), r(1920, 2)}, 4096, 1},
        {"none fits: the narrowest", {r(16384, 40), r(9000, 30)}, 8192, 1},
        {"sizes unknown: the first", {r(0, 5), r(0, 9)}, 8192, 0},
        {"a known size that fits before unknown ones", {r(0, 9), r(2048, 3)}, 4096, 1},
        {"none at all", {}, 8192, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseHlsRendition(c.renditions, c.maxWidth), c.chosen) << c.name;
}

TEST(HlsPlaylist, AUriLeadsBesideItsPlaylistOnItsHostOrWhereItSays) {
    struct Case {
        const char* base;
        const char* uri;
        const char* resolved;
    };
    const Case cases[] = {
        {"http://h:8080/files/live/master.m3u8?sig=1", "v0/index.m3u8", "http://h:8080/files/live/v0/index.m3u8"},
        {"http://h:8080/files/live/master.m3u8", "/other/index.m3u8", "http://h:8080/other/index.m3u8"},
        {"http://h/files/live/master.m3u8", "https://cdn/x.m3u8", "https://cdn/x.m3u8"},
        {"/data/live/master.m3u8", "v1/index.m3u8", "/data/live/v1/index.m3u8"},
        {"live/master.m3u8", "v1/index.m3u8", "live/v1/index.m3u8"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveHlsUri(c.base, c.uri), c.resolved) << c.base << " + " << c.uri;
}

TEST(HlsPlaylist, APlaylistSourceIsKnownByItsPathAlone) {
    EXPECT_TRUE(IsHlsPlaylistSource("http://h/live/master.m3u8"));
    EXPECT_TRUE(IsHlsPlaylistSource("http://h/live/MASTER.M3U8?token=a.mp4"));
    EXPECT_TRUE(IsHlsPlaylistSource("file:///d/x.m3u8#t=2"));
    EXPECT_FALSE(IsHlsPlaylistSource("http://h/movie.mp4?list=.m3u8"));
    EXPECT_FALSE(IsHlsPlaylistSource("m3u8"));
}

}  // namespace
}  // namespace vr360
