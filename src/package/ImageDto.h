#pragma once
// ImageDto: one photo of a package's slideshow manifest, as read (see SlideshowManifest.h).
// A plain record; any thread.
//
// Copies share the texts (file name, title, hotspot manifest name) until one of them is set:
// the show repeats an entry once for every entry sharing its order number (SlideshowSort), so a
// manifest of long texts must not multiply them. A set on one copy never shows in another.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vr360 {

class ImageDto {
public:
    using OptString = std::optional<std::string>;

    const OptString& FileName() const { return mTexts ? mTexts->mFileName : None(); }
    void FileName(OptString value) { OwnTexts().mFileName = std::move(value); }
    std::int32_t OrderNumber() const { return mOrderNumber; }
    void OrderNumber(std::int32_t value) { mOrderNumber = value; }
    const OptString& PhotoTitle() const { return mTexts ? mTexts->mPhotoTitle : None(); }
    void PhotoTitle(OptString value) { OwnTexts().mPhotoTitle = std::move(value); }
    const OptString& JsonName() const { return mTexts ? mTexts->mJsonName : None(); }
    void JsonName(OptString value) { OwnTexts().mJsonName = std::move(value); }

private:
    struct Texts {
        OptString mFileName;
        OptString mPhotoTitle;
        OptString mJsonName;
    };

    static const OptString& None() {
        static const OptString none;
        return none;
    }
    // The texts of this record alone, copied first when another record shares them.
    Texts& OwnTexts() {
        if (!mTexts) {
            mTexts = std::make_shared<Texts>();
        } else if (mTexts.use_count() > 1) {
            mTexts = std::make_shared<Texts>(*mTexts);
        }
        return *mTexts;
    }

    std::shared_ptr<Texts> mTexts;
    std::int32_t mOrderNumber = 0;
};

}  // namespace vr360
