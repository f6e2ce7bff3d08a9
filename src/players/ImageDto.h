#pragma once
// ImageDto: one photo of a package's slideshow manifest, as read (see SlideshowManifest.h).
// A plain record; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace vr360 {

class ImageDto {
public:
    using OptString = std::optional<std::string>;

    const OptString& FileName() const { return mFileName; }
    void FileName(OptString value) { mFileName = std::move(value); }
    std::int32_t OrderNumber() const { return mOrderNumber; }
    void OrderNumber(std::int32_t value) { mOrderNumber = value; }
    const OptString& PhotoTitle() const { return mPhotoTitle; }
    void PhotoTitle(OptString value) { mPhotoTitle = std::move(value); }
    const OptString& JsonName() const { return mJsonName; }
    void JsonName(OptString value) { mJsonName = std::move(value); }

private:
    OptString mFileName;
    std::int32_t mOrderNumber = 0;
    OptString mPhotoTitle;
    OptString mJsonName;
};

}  // namespace vr360
