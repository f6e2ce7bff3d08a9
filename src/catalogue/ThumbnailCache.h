#pragma once
// ThumbnailCache: the files of "Thumbnails" under the data directory. A thumbnail is downloaded
// once, stored, and read from its file whenever its card is shown again, in this or a later
// run; it is never compared with the server or refreshed.
//
// The cache name of a URL is its last segment, kept recognisable, behind a hash of the whole
// URL ("<16 hex digits>-thumb.jpg"): two URLs that end in the same file name (".../12/thumb.jpg",
// ".../13/thumb.jpg") get files of their own. A last segment that is no safe file name (empty,
// ".", "..", a leading ".", control bytes) gets no cache name: the picture is shown but not kept.
//
// Storing: only bytes that decode as an image are written (a captive portal's page or an error
// body sent with status 200 is not kept, so the next showing tries again), and they are written
// atomically, so a crash never leaves a truncated file that would be shown from then on. A
// picture too large to decode (PixelImage's limit, read from its header) is kept all the same:
// it is a picture, so it is not downloaded again, and it is refused again from its header alone.
//
// A write killed half-way leaves its temporary file ("<name>.tmp-XXXXXX") in the directory;
// SweepOnce removes those that no running write holds, the first time a process uses the
// cache directory (not on every write).
//
// Threads: CacheFileName and SweepOnce anywhere; ReadCached and DecodeAndStore are the jobs the
// list scenes run on the job runner (they touch only the files and the bytes they are given).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/StdCompat.h"
#include "engine/render/PixelImage.h"

namespace vr360 {

class ThumbnailCache {
public:
    // Thumbnails are decoded no larger than a card draws them (JPEG by the decoder's own
    // scaling, 1/2, 3/4, ..., far cheaper than a full decode): at most MaxSideFor(the window's
    // height) on their longer side. A card's picture (1.9 by 0.95 units, about 6 units from the
    // camera, at least 60 degrees of view upright) is drawn widest on the outer cards, turned
    // towards the camera: about 400 pixels in a 1920×1080 window, 0.37 of the height (a wider
    // window keeps the height's view; the stereo eyes and upright phones draw it smaller).
    static constexpr int kMaxSidePixels = 512;  // enough for every window up to 1280 pixels high
    static int MaxSideFor(int windowHeight);

    // The cache file name of `url`, or none (with the reason in `why`) when it is not cached.
    static std::optional<std::string> CacheFileName(std::string_view url, std::string* why = nullptr);

    // What a job hands back to its card: the decoded picture (none when the bytes were no
    // image) and the log lines to write on the main thread.
    struct Loaded {
        std::optional<PixelImage> image;
        std::vector<PixelImage> levels;  // the mipmap levels below `image` (HalvedLevels)
        std::vector<std::string> logLines;
        bool stored = false;  // the bytes were written to the cache file
        bool refused = false;  // a picture over the decode limit: never shown, whatever size it is asked at
    };

    // Sweeps the temporary files that killed writes left in `directory`, once a process for each
    // directory (later calls do nothing); the number removed.
    static int SweepOnce(const std::filesystem::path& directory);

    // Reads and decodes a cached file, at most `maxSide` pixels on the longer side.
    static Loaded ReadCached(const std::filesystem::path& file, int maxSide = kMaxSidePixels);
    // Decodes downloaded bytes and, when they are an image and `file` is set, writes them (as
    // they came, not the smaller decoded picture) atomically to `file` (creating its
    // directory). Nothing is written once `stop` is asked.
    static Loaded DecodeAndStore(const std::vector<std::uint8_t>& bytes, const std::optional<std::filesystem::path>& file,
                                 std::stop_token stop, int maxSide = kMaxSidePixels);
};

}  // namespace vr360
