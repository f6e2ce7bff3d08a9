#pragma once
// BaseListItem: the script on one card of a list page. It finds the card's parts by their
// fixed paths under "ListItemBackgroundGradation", keeps the record the card shows, and shows
// the card's thumbnail: from the cache file when there is one, else by a download that is then
// cached (see ThumbnailCache). The pictures come through the scene's ThumbnailShelf, which
// decodes and writes on the job runner and uploads on the main thread one picture a frame; a
// picture the shelf holds already (prepared with the pages beside the one shown) is on the card
// as soon as the card is made, so a page change draws the new page whole in its first frame.
//
// Outside a list scene (no shelf in the scene) the card keeps a shelf of its own, so its
// thumbnail work ends with it: destroyed, it stops its download and drops its job's result.
//
// Threads: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "catalogue/ThumbnailShelf.h"
#include "engine/render/Texture.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"

namespace vr360 {

// A record of a list: a channel or a content.
using ListRecord = std::variant<ChannelDtoPtr, ContentDtoPtr>;

class BaseListItem : public Behaviour {
public:
    BaseListItem() = default;
    BaseListItem(const BaseListItem& other) = default;

    ObjectRef mThumbnailObj;
    ObjectRef mTitleObj;
    ObjectRef mAuthor;  // only in the content list
    ObjectRef mSammaryObj;
    ListRecord mDto;
    std::optional<std::string> mThumbnailURL;
    std::string mDirPath;
    // The cache file of this card's thumbnail; empty when its URL is not cached.
    std::string mFilePath;

    void Start() override;
    void VisitRefs(RefVisitor& visit) override;

    // True once the thumbnail shows the loaded picture (tests, scripts).
    bool HasThumbnailPicture() const { return mPictureShown; }

protected:
    // An instance of `itemTemplate` with the item of type T on its root, its parts found and
    // `record` stored.
    template <class T>
    static T* InstantiateItem(const SceneObject& itemTemplate, ListRecord record) {
        SceneObject* instance = InstantiateCard(itemTemplate);
        T* item = instance->GetComponent<T>();
        if (!item) item = instance->AddComponent<T>();
        item->Setup(std::move(record));
        return item;
    }
    // Sets the thumbnail URL and the cache file for it.
    void SetThumbnailURL(const std::optional<std::string>& url);
    // Sets the text of a part (none: nothing).
    static void SetPartText(const ObjectRef& part, const std::optional<std::string>& text);

private:
    static SceneObject* InstantiateCard(const SceneObject& itemTemplate);
    void Setup(ListRecord record);
    Task ShowThumbnail();
    void ShowPicture(const TexturePtr& texture);

    std::shared_ptr<const ThumbnailShelf::Picture> mPicture;
    bool mPictureShown = false;
};

}  // namespace vr360
