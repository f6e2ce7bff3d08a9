#pragma once
// CatalogueCheck: the publisher's check of a catalogue directory, `vr360-server check DIR`.
// It reads DIR/catalogue.json as the server does (ParseCatalogue) and then every record as the
// app reads it: field types (the app takes only text; anything else counts as missing), ids
// (safe names, unique), play types, and every relative file a record names: thumbnails must
// decode, movies must give a video frame, packages must pass PackageCheck. Absolute URLs are
// counted, not fetched.
//
// Threads: any; the check reads files only. Findings are returned, nothing is logged.

#include <filesystem>

#include "server/check/CheckOptions.h"
#include "server/check/CheckReport.h"

namespace vr360::server::check {

CheckReport CheckCatalogueDirectory(const std::filesystem::path& dir, const CheckOptions& options = {});

}  // namespace vr360::server::check
