#include "catalogue/PackagePaths.h"

#include "core/Constants.h"

namespace vr360 {

std::string PackagePaths::LastSegment(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string PackagePaths::PackageFileName(std::string_view downloadUrl) {
    // The query and fragment are no part of the name on disk; cut them before taking the
    // segment, since a query may itself contain "/".
    const std::size_t end = downloadUrl.find_first_of("?#");
    return LastSegment(downloadUrl.substr(0, end));
}

bool PackagePaths::IsZipName(std::string_view fileName) {
    constexpr std::string_view kZip = ".zip";
    return fileName.size() > kZip.size() && fileName.substr(fileName.size() - kZip.size()) == kZip;
}

std::optional<std::string> PackagePaths::PlayPath(const std::string& contentDir, const std::string& fileName,
                                                  const std::string& playType) {
    if (playType == Constants::FILE_TYPE_VIDEO) return "file://" + contentDir + "/" + fileName;
    if (playType == Constants::FILE_TYPE_SLIDESHOW || playType == Constants::FILE_TYPE_PICTURE) {
        const std::string name = IsZipName(fileName) ? fileName.substr(0, fileName.size() - 4) : fileName;
        return contentDir + "/" + name;
    }
    return std::nullopt;
}

}  // namespace vr360
