#pragma once
// PhotoDecode: reads and decodes one photo or icon file of a package on the job runner, so that
// no frame waits for a large JPEG. The image comes back scaled to the texture limit that the
// caller passes (the GPU's, read on the main thread).
//
//   auto job = StartPhotoDecode(file, GpuContext::MaxTextureSize());
//   co_await job;
//   if (job.Succeeded() && job.Value().image) texture->SetImage(std::move(*job.Value().image));
//
// Threads: start and poll on one thread (the main thread); the job touches only the file.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/PixelImage.h"
#include "engine/tasks/JobRunner.h"

namespace vr360 {

struct DecodedPhoto {
    std::optional<PixelImage> image;  // none when the file is missing or no image
    std::string error;                // why there is none
};

JobResult<DecodedPhoto> StartPhotoDecode(std::filesystem::path file, int maxSide);

}  // namespace vr360
