/*
 * Takes one package from its file on disk to findings in the report. CheckPhotoPackage answers
 * from the cache or calls CheckPackageFile, which judges a lone photo directly or extracts a zip
 * and hands its play directory to CheckManifest. That reads the slideshow, checks the files it
 * names and, for play types with hotspots, builds a graph of moves between list positions and
 * searches it for photos out of reach. Photo results are shared through mProbes, keyed by path for
 * the life of the object, so a file is decoded and reported once however many names lead to it. A
 * stop request ends the work early and leaves the findings made so far.
 */
#include "server/check/PackageCheck.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "core/PlayTypes.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/ZipExtractor.h"
#include "package/HotspotManifest.h"
#include "package/PackageFiles.h"
#include "package/PackagePaths.h"
#include "package/PackageRules.h"
#include "package/SlideshowManifest.h"
#include "server/check/LayoutCheck.h"

namespace vr360::server::check {
namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestName = "Slideshow.json";

// A directory of its own under the system's temporary directory, removed with the object.
class ScratchDirectory {
public:
    // mkdtemp writes the final name over the X's in place, hence the writable string. On any
    // failure mPath stays empty, which the user of the object must test.
    ScratchDirectory() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "vr360-check-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data())) mPath = pattern;
    }
    // The error_code form keeps the destructor from throwing; what cannot be removed stays behind.
    ~ScratchDirectory() {
        std::error_code ec;
        if (!mPath.empty()) fs::remove_all(mPath, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

std::string Quoted(const std::optional<std::string>& name) { return name ? SafeName::Quote(*name) : "(none)"; }

}  // namespace

// What the checks of one extracted package share. dir lies inside the scratch directory, so the
// object must not outlive CheckPackageFile's call.
struct PackageCheck::PlayDirectory {
    std::string subject;
    std::string file;     // the zip as the catalogue names it
    std::string dirName;  // the play directory inside it
    fs::path dir;
    std::string playType;
    ContentLayout layout;

    std::string Inner(const std::string& name) const { return dirName + "/" + name; }
};

void PackageCheck::Add(Severity severity, const PlayDirectory& package, const std::string& inner, std::string message) {
    mReport.Add(severity, package.subject, package.file, inner, std::move(message));
}

// The first call for a path decodes and reports; later calls return the remembered verdict and add
// nothing. A finding therefore carries the subject, inner name and wording of whichever caller
// came first.
bool PackageCheck::CheckPhoto(const std::string& subject, const std::string& file, const std::string& inner,
                              const fs::path& path, const char* what) {
    auto [it, fresh] = mProbes.try_emplace(path);
    if (fresh) it->second = ProbePhoto(path, mOptions.maxPhotoSide);
    const PhotoProbe& probe = it->second;
    if (!fresh) return probe.ok;
    if (!probe.ok) {
        mReport.Add(Severity::Error, subject, file, inner, std::string(what) + " does not decode: " + probe.error);
        return false;
    }
    // Too large is still a success for the caller. The limit itself passes: with 4096, a 4096x2048
    // photo is silent and a 4097x2048 one warns.
    if (probe.width > mOptions.maxPhotoSide || probe.height > mOptions.maxPhotoSide) {
        mReport.Add(Severity::Warning, subject, file, inner,
                    std::string(what) + " is " + std::to_string(probe.width) + "x" + std::to_string(probe.height) +
                        ", over the app's texture limit of " + std::to_string(mOptions.maxPhotoSide) +
                        " pixels a side: it will be scaled down");
    }
    return true;
}

void PackageCheck::CheckPhotoPackage(const std::string& subject, const std::string& file, const fs::path& path,
                                     const std::string& playType, const ContentLayout& layout) {
    if (!mOptions.packages) {
        CheckPackageFile(subject, file, path, playType, layout);
        return;
    }
    // Without both size and time a change could not be noticed, so such a package is checked
    // afresh and not remembered.
    std::error_code sizeError, timeError;
    const std::uintmax_t size = fs::file_size(path, sizeError);
    const auto time = fs::last_write_time(path, timeError);
    if (sizeError || timeError) {
        CheckPackageFile(subject, file, path, playType, layout);
        return;
    }
    // Subject and file are in the key because stored findings repeat them, play type and layout
    // because they change the outcome. The line breaks keep neighbouring fields from running
    // together. The photo size limit is not in the key, so one cache must serve checks with the
    // same limit. A changed package gets a new key, and its old entry goes at the next Prune.
    const std::string key = subject + '\n' + file + '\n' + playType + '\n' + LayoutName(layout) + '\n' + std::to_string(size) + '\n' +
                            std::to_string(time.time_since_epoch().count());
    if (auto known = mOptions.packages->entries.find(key); known != mOptions.packages->entries.end()) {
        known->second.used = true;
        mReport.findings.insert(mReport.findings.end(), known->second.findings.begin(), known->second.findings.end());
        return;
    }
    // Marks where this package's findings begin. If the report holds 5 and the check adds 2, those
    // at indexes 5 and 6 are stored. A package that adds none gets an empty entry, so it too is
    // skipped next time.
    const std::size_t before = mReport.findings.size();
    CheckPackageFile(subject, file, path, playType, layout);
    if (mOptions.stop.stop_requested()) return;  // a cut-short check is no result to keep
    PackageCache::Entry& entry = mOptions.packages->entries[key];
    entry.findings.assign(mReport.findings.begin() + static_cast<std::ptrdiff_t>(before), mReport.findings.end());
    entry.used = true;
}

// An entry survives only if a check marked it since the last Prune. Run after a check that stopped
// early, this also drops the packages that check never came to. The iterator advances in just one
// branch because erase already returns the next entry.
void PackageCache::Prune() {
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.used) {
            it = entries.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

void PackageCheck::CheckPicture(const std::string& subject, const std::string& file, const std::string& inner,
                                const fs::path& path, const char* what, const ContentLayout& layout) {
    // The fit has a set of its own because CheckPhoto may have seen the path before without
    // judging its proportions, as it does for icons. A photo that does not decode is not entered,
    // and the first layout given for a path is the one that counts.
    if (!CheckPhoto(subject, file, inner, path, what) || !mFitChecked.insert(path).second) return;
    const PhotoProbe& probe = mProbes[path];
    if (auto misfit = CheckLayoutFit(layout, probe.width, probe.height))
        mReport.Add(misfit->severity, subject, file, inner, std::string(what) + " " + misfit->message);
}

void PackageCheck::CheckPackageFile(const std::string& subject, const std::string& file, const fs::path& path,
                                    const std::string& playType, const ContentLayout& layout) {
    const std::optional<std::string> filename = PackagePaths::FilenameOf(file);
    if (!filename) return;  // the catalogue check reports the name
    // Resolved as the installer does, so the play directory is the one the player is given.
    const std::optional<PackagePaths> paths = PackagePaths::Resolve("", "content", file);
    if (!paths || !paths->IsZip) {
        // Without a manifest beside it, the player shows the package file itself as the photo.
        CheckPicture(subject, file, "", path, "the package, a single photo,", layout);
        return;
    }
    // Must live until CheckManifest returns, since the photos are read from it; each return below
    // removes it.
    ScratchDirectory scratch;
    if (scratch.Path().empty()) {
        mReport.Add(Severity::Error, subject, file, "", "no temporary directory to extract the package into");
        return;
    }
    // The installer's rules, its name rule and limits, but not its room on the disk (that is a
    // phone's, not the publisher's): the scratch space is a share of this machine's temporary disk.
    const ZipExtractResult extracted =
        ZipExtractor::Extract(path, scratch.Path(), PackageRules::CheckOptions(scratch.Path(), mOptions.stop, paths->Filename));
    // A stop request also makes the extraction fail, so it is ruled out first; otherwise a good
    // package would be reported as refused.
    if (!extracted.ok) {
        if (mOptions.stop.stop_requested()) return;
        if (extracted.failure == ZipFailure::NoRoom || extracted.failure == ZipFailure::Disk) {
            // This machine's trouble, not the package's.
            mReport.Add(Severity::Error, subject, file, extracted.entry,
                        "cannot check the package: extracting it into " + SafeName::Quote(scratch.Path().string()) +
                            " failed: " + extracted.error);
            return;
        }
        mReport.Add(Severity::Error, subject, file, extracted.entry,
                    "the app refuses to install the package: " + extracted.error);
        return;
    }
    std::error_code ec;
    PlayDirectory package{subject, file, paths->PlayDirectory.filename().string(), {}, playType, layout};
    package.dir = scratch.Path() / package.dirName;
    if (!fs::is_directory(package.dir, ec)) {
        Add(Severity::Error, package, "",
            "the zip holds no directory " + SafeName::Quote(package.dirName + "/") +
                ": the player looks for " + kManifestName + " there");
        return;
    }
    CheckManifest(package);
}

// Works from the outside in: a manifest that is missing, unreadable, incomplete or empty ends the
// check with one finding, then come photos and music, and last the hotspots.
void PackageCheck::CheckManifest(const PlayDirectory& package) {
    const std::string manifestInner = package.Inner(kManifestName);
    std::error_code ec;
    if (!fs::is_regular_file(package.dir / kManifestName, ec)) {
        Add(Severity::Error, package, manifestInner, "missing: the player cannot show the package");
        return;
    }
    std::string error;
    const std::optional<std::string> text = ReadTextFile(package.dir / kManifestName, error);
    if (!text) {
        Add(Severity::Error, package, manifestInner, error);
        return;
    }
    const SlideshowManifest manifest = ReadSlideshowManifest(*text);
    if (!manifest.Complete()) {
        Add(Severity::Error, package, manifestInner, "the player stops reading it: " + manifest.error);
        return;
    }
    // From here on a photo's place in this list is its identity: moves, visited and Move::index
    // all use these indexes. The empty test below is also what allows shown[0] later.
    const std::vector<ImageDto> shown = SlideshowSort(manifest.orderNumbers, manifest.slideshowSet);
    if (shown.empty()) {
        Add(Severity::Error, package, manifestInner, "lists no photo");
        return;
    }

    // A name the manifest gives: a safe path to a file that is there; none (reported) otherwise.
    auto fileOf = [&](const std::optional<std::string>& name, const std::string& inner,
                      const std::string& what) -> std::optional<fs::path> {
        if (!name) {
            Add(Severity::Error, package, inner, what + " has no file name");
            return std::nullopt;
        }
        // Comes before the join because an absolute name would replace package.dir and one with
        // ".." could climb out of it.
        if (auto broken = SafeName::CheckRelativePath(*name)) {
            Add(Severity::Error, package, inner, what + " " + SafeName::Quote(*name) + " is refused: " + *broken);
            return std::nullopt;
        }
        const fs::path file = package.dir / *name;
        if (!fs::is_regular_file(file, ec)) {
            Add(Severity::Error, package, inner, what + " " + SafeName::Quote(*name) + " is not in the package");
            return std::nullopt;
        }
        return file;
    };

    // Serves twice: here it skips names listed again, and at the end it is the list of photos that
    // must be reachable. A name goes in even if its file turns out to be missing; photos without a
    // name are reported one by one.
    std::set<std::string> photosSeen;
    for (const ImageDto& photo : manifest.slideshowSet) {
        if (photo.FileName() && !photosSeen.insert(*photo.FileName()).second) continue;
        if (auto file = fileOf(photo.FileName(), manifestInner, "photo"))
            CheckPicture(package.subject, package.file, package.Inner(*photo.FileName()), *file, "the photo", package.layout);
        if (mOptions.stop.stop_requested()) return;
    }
    // The music is only looked for, not decoded. The result can be ignored because fileOf reports
    // for itself.
    if (manifest.hasMusicElement) fileOf(manifest.bgmName, manifestInner, "the music");
    // An unknown play type ends here too, like one without hotspots.
    if (const PlayType* row = FindPlayType(package.playType); !row || !row->hotspots) return;

    // The tour, as the player walks it: the photo list position sets whose hotspots are on view,
    // and a hotspot's target moves to the position its order number gives.
    struct Move {
        std::string target;
        int index = -1;  // the position whose hotspots come with it; -1: none
    };
    std::vector<std::vector<Move>> moves(shown.size());
    std::map<std::string, std::vector<Move>> byManifest;  // each hotspot manifest read once
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::optional<std::string>& jsonName = shown[i].JsonName();
        // A photo without a hotspot manifest keeps an empty list of moves: the walk can arrive
        // there but not go on.
        if (!jsonName) continue;
        if (auto known = byManifest.find(*jsonName); known != byManifest.end()) {
            moves[i] = known->second;
            continue;
        }
        // Creates the entry before anything can fail. A broken manifest thus leaves an empty one,
        // and other photos that share it get no moves and no second report.
        std::vector<Move>& found = byManifest[*jsonName];
        const std::string photoName = shown[i].FileName().value_or("");
        const std::optional<fs::path> file =
            fileOf(jsonName, manifestInner, "the hotspot manifest of " + SafeName::Quote(photoName));
        if (!file) continue;
        const std::string inner = package.Inner(*jsonName);
        const std::optional<std::string> hotspotText = ReadTextFile(*file, error);
        if (!hotspotText) {
            Add(Severity::Error, package, inner, error);
            continue;
        }
        const HotspotManifest hotspots = ReadHotspotManifest(*hotspotText);
        if (!hotspots.Complete()) {
            Add(Severity::Error, package, inner,
                "the player stops reading it and places no hotspot on " + SafeName::Quote(photoName) + ": " +
                    hotspots.error);
            continue;
        }
        if (hotspots.hotspots.size() > kMaxShownHotspots) {
            Add(Severity::Warning, package, inner,
                "it has " + std::to_string(hotspots.hotspots.size()) + " hotspots: the player places the first " +
                    std::to_string(kMaxShownHotspots) + " on " + SafeName::Quote(photoName) + " and drops the rest");
        }
        // Moves are built from the placed hotspots only, so a photo that just a dropped hotspot
        // leads to counts as unreachable.
        for (std::size_t k = 0; k < std::min(hotspots.hotspots.size(), kMaxShownHotspots); ++k) {
            const HotspotDto& hotspot = hotspots.hotspots[k];
            const std::string which = "hotspot " + std::to_string(k + 1);
            // A bad icon ends the loop, while a bad target skips one hotspot. CheckPhoto returns
            // its remembered verdict, so an icon already reported elsewhere still stops the
            // placing here. Moves found before the break are kept.
            const std::optional<fs::path> icon = fileOf(hotspot.HotspotFilename(), inner, which + "'s icon");
            if (!icon ||
                !CheckPhoto(package.subject, package.file, package.Inner(*hotspot.HotspotFilename()), *icon,
                            "the hotspot icon")) {
                Add(Severity::Error, package, inner, which + ": placing stops here, so it and the hotspots after it are not shown");
                break;
            }
            const std::optional<std::string>& target = hotspot.TransitionFilename();
            if (!target) {
                Add(Severity::Warning, package, inner, which + " leads nowhere: it has no \"pagemove\" target");
                continue;
            }
            // A target that is missing or does not decode gives no move, so if the slideshow lists
            // it and nothing else leads there, it is also reported as unreached.
            const std::optional<fs::path> targetFile = fileOf(target, inner, which + "'s target photo");
            if (!targetFile) continue;
            if (!CheckPhoto(package.subject, package.file, package.Inner(*target), *targetFile, "the photo")) continue;
            // Starts with no position: unless the last branch below sets one, the photo changes
            // but the hotspots on view do not.
            Move move{*target, -1};
            const ImageDto* entry = nullptr;
            // The first entry with the name wins if the photo is listed more than once.
            for (const ImageDto& candidate : shown) {
                if (candidate.FileName() == *target) {
                    entry = &candidate;
                    break;
                }
            }
            // Three outcomes, for three photos shown in the sequence of order numbers 1, 3, 4. An
            // unlisted target has no number. Number 4 is beyond 3 positions, so the index stays
            // -1. Number 3 gives index 2, where the photo numbered 4 stands, so the names differ
            // and the wrong hotspots appear.
            if (!entry) {
                Add(Severity::Error, package, inner,
                    which + " leads to " + SafeName::Quote(*target) + ", which " + kManifestName +
                        " does not list: the photo changes but its hotspots stay those of " + SafeName::Quote(photoName));
            } else if (entry->OrderNumber() < 1 || entry->OrderNumber() > static_cast<int>(shown.size())) {
                Add(Severity::Error, package, inner,
                    which + " leads to " + SafeName::Quote(*target) + ", whose order number " +
                        std::to_string(entry->OrderNumber()) + " is past the end of the photo list (1 to " +
                        std::to_string(shown.size()) + "): it shows with the hotspots of " + SafeName::Quote(photoName));
            } else {
                // Kept even when the names differ, because the walk must go on from the hotspots
                // the player will really show.
                move.index = entry->OrderNumber() - 1;
                if (shown[move.index].FileName() != *target)
                    Add(Severity::Error, package, inner,
                        which + " leads to " + SafeName::Quote(*target) + ", which then shows the hotspots of " +
                            Quoted(shown[move.index].FileName()) + ": the order numbers must run from 1 without gaps");
            }
            // Added after the errors above as well, since the target photo is still displayed and
            // so counts as reached.
            found.push_back(std::move(move));
        }
        // A copy, because the entry in byManifest must stay for other photos with the same
        // manifest.
        moves[i] = found;
        // Leaves before the walk: with some moves not yet read, it would call reachable photos
        // unreached.
        if (mOptions.stop.stop_requested()) return;
    }

    // Names and positions are tracked apart, since a photo can be shown without its own hotspots.
    // The first photo needs no hotspot to be reached.
    std::set<std::string> reached;
    if (shown[0].FileName()) reached.insert(*shown[0].FileName());
    std::vector<bool> visited(shown.size(), false);
    std::deque<std::size_t> next{0};
    visited[0] = true;
    // Breadth-first search. Positions are marked when queued, so loops in the tour end: with moves
    // 0 to 1 and 1 to 0, the queue runs 0, 1 and is empty, and a photo only at position 2 is left
    // for the warning.
    while (!next.empty()) {
        const std::size_t at = next.front();
        next.pop_front();
        for (const Move& move : moves[at]) {
            reached.insert(move.target);
            // Index -1 needs no queueing: the hotspots stay those of the current position, whose
            // moves are being walked already.
            if (move.index >= 0 && !visited[move.index]) {
                visited[move.index] = true;
                next.push_back(move.index);
            }
        }
    }
    // Goes by file name, so a photo listed at several positions is warned about once, and not at
    // all if any move shows it.
    for (const std::string& name : photosSeen) {
        if (!reached.count(name))
            Add(Severity::Warning, package, package.Inner(name),
                "no hotspot reaches this photo from the first one, " + Quoted(shown[0].FileName()));
    }
}

}  // namespace vr360::server::check
