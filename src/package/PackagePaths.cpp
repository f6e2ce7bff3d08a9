/*
 * Derives a content's disk paths from its id and download URL, then picks the one its player
 * opens. Resolve checks the id and takes the file name from FilenameOf before it joins anything,
 * so a refusal leaves no half-filled record. MovieURL works on the fields Resolve has set.
 */
#include "package/PackagePaths.h"

#include "core/PlayTypes.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {
constexpr std::string_view kZipSuffix = ".zip";
}

std::optional<std::string> PackagePaths::FilenameOf(std::string_view downloadUrl) {
    // The query goes before the search for "/", since it may hold slashes itself:
    // "a/tour.zip?x=/b" gives "tour.zip", not "b".
    std::string_view path = downloadUrl.substr(0, downloadUrl.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!SafeName::IsSafeComponent(name)) return std::nullopt;
    return std::string(name);
}

std::optional<PackagePaths> PackagePaths::Resolve(const std::filesystem::path& contentsDir, std::string_view contentId,
                                                  std::string_view downloadUrl) {
    if (!SafeName::IsSafeComponent(contentId)) return std::nullopt;
    std::optional<std::string> filename = FilenameOf(downloadUrl);
    if (!filename) return std::nullopt;
    PackagePaths paths;
    paths.ContentId = std::string(contentId);
    paths.Filename = std::move(*filename);
    paths.ContentDir = contentsDir / paths.ContentId;
    paths.PackageFile = paths.ContentDir / paths.Filename;
    // A view of the member, taken after the move has filled it; `filename` no longer holds the
    // name.
    const std::string_view name = paths.Filename;
    // A leading "." is no safe name, so a zip's name always keeps something before ".zip".
    paths.IsZip = name.size() > kZipSuffix.size() && name.substr(name.size() - kZipSuffix.size()) == kZipSuffix;
    // "a.zip.zip" gives "a.zip"; for any other package PlayDirectory stays empty.
    if (paths.IsZip) paths.PlayDirectory = paths.ContentDir / std::string(name.substr(0, name.size() - kZipSuffix.size()));
    return paths;
}

std::optional<std::string> PackagePaths::MovieURL(std::string_view playType) const {
    const PlayType* row = FindPlayType(playType);
    if (!row) return std::nullopt;
    switch (row->source) {
        case PlayerSource::FileUrl: return "file://" + PackageFile.string();
        // A package that is no zip has no play directory, so the player gets the file itself.
        case PlayerSource::PlayDirectory: return IsZip ? PlayDirectory.string() : PackageFile.string();
    }
    return std::nullopt;
}

}  // namespace vr360
