#pragma once
// PackageCheck: the publisher's check of one content's package, as the app would install and
// play it. A zip is extracted with the app's ZipExtractor under the installer's package rules
// (its entry checks, PackageRules' name rule and limits; not the free-space rule, which is the
// phone's) into a temporary directory that is removed afterwards; its play directory (the zip's
// name without ".zip") must hold "Slideshow.json", read with the players' manifest reader, and
// every photo, music file, hotspot manifest and icon it names must be a safe name (SafeName) of
// a file that is there and decodes. A tour ("picture") is walked as the player walks it: from
// the first photo in show order along every hotspot's "pagemove" target, so that photos no
// hotspot reaches and hotspots that lead nowhere are found. A package that is not a zip must be
// one photo. With a PackageCache in the options, a package file unchanged since an earlier
// check gives that check's findings again without being read.
//
// Threads: any; one check per object. Findings go into the report given.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "core/ContentLayout.h"
#include "server/check/CheckOptions.h"
#include "server/check/CheckReport.h"
#include "server/check/MediaProbe.h"

namespace vr360::server::check {

class PackageCheck {
public:
    PackageCheck(CheckReport& report, const CheckOptions& options) : mReport(report), mOptions(options) {}

    // `file` is the package's path as the catalogue names it, `path` where it is on disk.
    // Its photos must fit `layout` (LayoutCheck.h).
    void CheckPhotoPackage(const std::string& subject, const std::string& file, const std::filesystem::path& path,
                           const std::string& playType, const ContentLayout& layout = {});

    // Reports a photo (a thumbnail, a single view) that does not decode or is over the
    // texture limit; `inner` names it inside a package (empty for a catalogue file).
    // True when it decodes.
    bool CheckPhoto(const std::string& subject, const std::string& file, const std::string& inner,
                    const std::filesystem::path& path, const char* what);

private:
    struct PlayDirectory;
    void CheckPackageFile(const std::string& subject, const std::string& file, const std::filesystem::path& path,
                          const std::string& playType, const ContentLayout& layout);
    // CheckPhoto, and then whether a photo that decodes fits `layout` (once a photo).
    void CheckPicture(const std::string& subject, const std::string& file, const std::string& inner,
                      const std::filesystem::path& path, const char* what, const ContentLayout& layout);
    void CheckManifest(const PlayDirectory& package);
    void Add(Severity severity, const PlayDirectory& package, const std::string& inner, std::string message);

    CheckReport& mReport;
    const CheckOptions& mOptions;
    std::map<std::filesystem::path, PhotoProbe> mProbes;  // each file decoded once
    std::set<std::filesystem::path> mFitChecked;          // each photo's layout fit once
};

}  // namespace vr360::server::check
