/*
 * Reads and decodes a photo in one background job; a failed read or decode comes back as text in
 * the result, not as a failed job.
 */
#include "players/PhotoDecode.h"

#include "package/PackageFiles.h"

namespace vr360 {

JobResult<DecodedPhoto> StartPhotoDecode(std::filesystem::path file, int maxSide) {
    // The job owns its path, so the caller's may go while it runs.
    auto decode = [file = std::move(file), maxSide] {
        DecodedPhoto result;
        std::optional<std::vector<std::uint8_t>> bytes = ReadBinaryFile(file, result.error);
        if (!bytes) return result;
        std::string error;
        result.image = DecodeImage(*bytes, maxSide, &error);
        if (!result.image) result.error = file.filename().string() + ": " + error;
        return result;
    };
    return RunJob(std::move(decode), "photo decode");
}

}  // namespace vr360
