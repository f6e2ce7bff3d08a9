#pragma once
// ViewerProfileStore: the viewer profile kept on the device, and the scan that replaces it.
//
// The profile lives in one file of fixed name, "ViewerProfile.json", directly in the data
// directory; it is written atomically (temporary file in the same directory, then rename). What
// a scan reads never chooses where it is written.
//
// A phone scans the code printed on its viewer with the camera. This machine has none, so a
// scan reads the profile from a source given on the command line or in the settings: a local
// file path, a "file://" URL, or an "http://"/"https://" URL when a fetcher is installed (the
// app installs one over its web requests). Reads are capped at kMaxProfileBytes; a source that
// cannot be read or parsed is logged and leaves the stored profile as it was.
//
// Threads: main thread only.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/xr/ViewerProfile.h"

namespace vr360 {

class ViewerProfileStore {
public:
    static constexpr const char* kFileName = "ViewerProfile.json";
    static constexpr std::size_t kMaxProfileBytes = 64 * 1024;

    // Fetches an http(s) URL's body (none on failure); called synchronously during a scan.
    using UrlFetcher = std::function<std::optional<std::string>(const std::string& url)>;

    void SetDataDirectory(std::filesystem::path dataDirectory) { mDataDirectory = std::move(dataDirectory); }
    const std::filesystem::path& DataDirectory() const { return mDataDirectory; }
    std::filesystem::path FilePath() const;

    bool Has() const;
    // The stored profile; none when there is none or it cannot be read.
    std::optional<ViewerProfile> Load() const;
    // False (with a log line) when there is no data directory or the disk refused.
    bool Save(const ViewerProfile& profile) const;

    // Reads a profile from `source` (see above); none with a log line when it cannot.
    std::optional<ViewerProfile> ReadSource(const std::string& source) const;
    void SetUrlFetcher(UrlFetcher fetcher) { mFetcher = std::move(fetcher); }

private:
    std::filesystem::path mDataDirectory;
    UrlFetcher mFetcher;
};

}  // namespace vr360
