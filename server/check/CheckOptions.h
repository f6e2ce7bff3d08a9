#pragma once
// CheckOptions: the limits the publisher's check measures against, and its stop signal.
// Plain values; any thread.

#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/render/GpuContext.h"
#include "server/check/CheckReport.h"

namespace vr360::server::check {

// The findings of packages already checked, by content, package file, play type, size and
// modification time, so that a check repeated on every reload extracts only packages that
// changed. Used by one check at a time.
struct PackageCache {
    struct Entry {
        std::vector<CheckFinding> findings;
        bool used = false;  // by the latest check; the others are dropped after it
    };
    std::map<std::string, Entry> entries;

    // Drops what the latest check did not use and clears the marks for the next one.
    void Prune();
};

struct CheckOptions {
    // The longest photo side the app shows unscaled: its texture cap (a GPU may allow less).
    int maxPhotoSide = GpuContext::kTextureSideCap;
    // Checked between files; a stopped check returns what it found so far.
    std::stop_token stop;
    // None: every package is extracted and read.
    PackageCache* packages = nullptr;
};

}  // namespace vr360::server::check
