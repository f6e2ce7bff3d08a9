/*
 * Moves viewer profiles between disk, an optional URL fetcher and memory, leaving it to
 * ParseViewerProfile to decide what counts as a profile. Load and ReadSource share the capped file
 * read and both end in that parser, so neither hands out an out-of-range profile. ReadSource
 * stores nothing itself; keeping the result takes a separate call to Save. Load and Save need the
 * data directory set first, and a web source needs the fetcher.
 */
#include "engine/xr/ViewerProfileStore.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Log.h"

namespace vr360 {
namespace {

std::optional<std::string> ReadCapped(const std::filesystem::path& path, std::size_t maxBytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // On failure the size is meaningless and ec is set, so ec is tested before the size is
    // compared.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::filesystem::path ViewerProfileStore::FilePath() const {
    if (mDataDirectory.empty()) return {};
    return mDataDirectory / kFileName;
}

// Reads and parses the file on each call, so a damaged or implausible file counts as no profile.
bool ViewerProfileStore::Has() const { return Load().has_value(); }

std::optional<ViewerProfile> ViewerProfileStore::Load() const {
    if (mDataDirectory.empty()) return std::nullopt;
    const auto text = ReadCapped(FilePath(), kMaxProfileBytes);
    if (!text) return std::nullopt;
    return ParseViewerProfile(*text);
}

bool ViewerProfileStore::Save(const ViewerProfile& profile) const {
    if (mDataDirectory.empty()) {
        Log::Info("Viewer profile not stored: no data directory");
        return false;
    }
    const auto target = FilePath();
    auto temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ViewerProfileToJson(profile);
        // Flushing brings buffered write errors out before the stream's state is tested.
        out.flush();
        if (!out) {
            Log::Info("Viewer profile not stored: cannot write " + temporary.string());
            return false;
        }
    }
    std::error_code ec;
    // The old profile stays untouched until this rename, so a failed write leaves it readable. The
    // block above has already closed the stream.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        Log::Info("Viewer profile not stored: " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::optional<ViewerProfile> ViewerProfileStore::ReadSource(const std::string& source) const {
    std::optional<std::string> text;
    if (StartsWith(source, "http://") || StartsWith(source, "https://")) {
        if (!mFetcher) {
            Log::Info("Viewer profile scan: no way to fetch " + source);
            return std::nullopt;
        }
        text = mFetcher(source);
        // The cap applies after the fetch, when the body is already in memory; an oversized one is
        // then reported as unreadable.
        if (text && text->size() > kMaxProfileBytes) text.reset();
    } else {
        std::string path = source;
        if (StartsWith(path, "file://")) path = path.substr(7);
        text = ReadCapped(path, kMaxProfileBytes);
    }
    if (!text) {
        Log::Info("Viewer profile scan: cannot read " + source);
        return std::nullopt;
    }
    auto profile = ParseViewerProfile(*text);
    if (!profile) Log::Info("Viewer profile scan: not a viewer profile: " + source);
    return profile;
}

}  // namespace vr360
