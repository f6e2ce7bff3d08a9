/*
 * Names, reads, decodes and stores thumbnail files. Fresh bytes go through DecodeAndStore, which
 * decodes before it writes; later showings go through ReadCached, and both share Decode, so they
 * fill a Loaded in the same way. Failures come back as log lines in that result. The only state
 * kept between calls is SweepOnce's set of directories, guarded by its mutex.
 */
#include "catalogue/ThumbnailCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <system_error>

#include "engine/storage/AtomicFile.h"
#include "engine/text/Utf8.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {

// Room for the hash and the atomic writer's ".tmp-XXXXXX" within a file name's 255 bytes.
constexpr std::size_t kMaxSegmentBytes = 160;

// Everything after the last "/" (the whole string when there is none), query included.
std::string LastSegment(std::string_view url) {
    // A slash inside the query counts too: "a/b.jpg?p=x/y" gives "y". The hash of the whole URL
    // still keeps such names apart.
    const std::size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// 64-bit FNV-1a. Its value is part of the file names on disk, so a change here would leave every
// stored thumbnail unfound.
std::uint64_t Fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Taken as unsigned char, so that bytes from 0x80 up are not sign-extended into the high bits
    // of the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Decodes the picture at the size a card needs, with its mipmap levels.
bool Decode(const std::vector<std::uint8_t>& bytes, int maxSide, ThumbnailCache::Loaded& loaded, std::string& error) {
    loaded.image = DecodeImage(bytes, maxSide, &error);
    if (!loaded.image) {
        // Tells a picture that is too large from bytes that are no image: the callers log the two
        // differently, and only the first is still stored.
        loaded.refused = IsOverDecodeLimit(bytes);
        return false;
    }
    loaded.levels = HalvedLevels(*loaded.image);
    return true;
}

}  // namespace

int ThumbnailCache::MaxSideFor(int windowHeight) {
    // A window 1080 high needs 432 and gets the floor of 512; one 1440 high gets 576.
    return std::max(kMaxSidePixels, static_cast<int>(std::ceil(windowHeight * 0.4)));
}

std::optional<std::string> ThumbnailCache::CacheFileName(std::string_view url, std::string* why) {
    const std::string segment = LastSegment(url);
    if (auto broken = SafeName::CheckComponent(segment)) {
        if (why) *why = *broken;
        return std::nullopt;
    }
    // Sixteen hex digits and the terminating zero. With the dash and at most 160 bytes of segment
    // a name reaches 177 bytes, or 188 with the temporary suffix.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(url)));
    return std::string(hash) + "-" + std::string(Utf8::Prefix(segment, kMaxSegmentBytes));
}

ThumbnailCache::Loaded ThumbnailCache::ReadCached(const std::filesystem::path& file, int maxSide) {
    Loaded loaded;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, so it is reported here and
    // not as a broken image.
    if (!in.good() && !in.eof()) {
        loaded.logLines.push_back("ThumbnailCache: cannot read " + SafeName::Quote(file.string()));
        return loaded;
    }
    std::string error;
    if (!Decode(bytes, maxSide, loaded, error)) {
        loaded.logLines.push_back("ThumbnailCache: " + SafeName::Quote(file.string()) +
                                  (loaded.refused ? ": " : " is no image: ") + error);
    }
    return loaded;
}

int ThumbnailCache::SweepOnce(const std::filesystem::path& directory) {
    static std::mutex mutex;
    static std::set<std::filesystem::path> swept;
    const std::filesystem::path dir = directory.lexically_normal();
    {
        // The lock covers only the set, not the sweep, so a second caller gets 0 at once even
        // while the first is still sweeping.
        std::lock_guard lock(mutex);
        if (!swept.insert(dir).second) return 0;
    }
    return AtomicFile::SweepTemporariesIn(dir);
}

ThumbnailCache::Loaded ThumbnailCache::DecodeAndStore(const std::vector<std::uint8_t>& bytes,
                                                      const std::optional<std::filesystem::path>& file,
                                                      std::stop_token stop, int maxSide) {
    Loaded loaded;
    std::string error;
    if (!Decode(bytes, maxSide, loaded, error)) {
        if (!loaded.refused) {
            loaded.logLines.push_back("ThumbnailCache: the reply is no image, not cached: " + error);
            return loaded;
        }
        loaded.logLines.push_back("ThumbnailCache: " + error);
    }
    // The stop is looked at once, after the decode; from here on each way out still returns the
    // picture, and `stored` alone tells whether the file was written.
    if (!file || stop.stop_requested()) return loaded;
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) {
        loaded.logLines.push_back("ThumbnailCache: cannot make " + SafeName::Quote(file->parent_path().string()) + ": " +
                                  ec.message());
        return loaded;
    }
    if (std::error_code written = AtomicFile::Write(*file, bytes)) {
        loaded.logLines.push_back("ThumbnailCache: not cached " + SafeName::Quote(file->string()) + ": " + written.message());
        return loaded;
    }
    loaded.stored = true;
    return loaded;
}

}  // namespace vr360
