/*
 * Clones the card template for one record and fills the copy, then switches off the buttons that
 * its missing URLs leave without a purpose. SetShowItem only ever switches buttons off, so filling
 * a card again does not bring one back.
 */
#include "catalogue/ContentListItem.h"

#include "core/Utils.h"

namespace vr360 {

ContentListItem* ContentListItem::Instantiate(const SceneObject& itemTemplate, const ContentDtoPtr& content) {
    ContentListItem* item = InstantiateItem<ContentListItem>(itemTemplate, content);
    item->SetShowItem();
    return item;
}

void ContentListItem::SetShowItem() {
    // std::get throws when mDto holds another kind of record, so InstantiateItem must have stored
    // a ContentDto first.
    const ContentDtoPtr& content = std::get<ContentDtoPtr>(mDto);
    SetPartText(mTitleObj, content->Title());
    SetPartText(mAuthor, content->Author());
    SetPartText(mSammaryObj, content->Summary());
    SetThumbnailURL(content->ThumbnailURL());
    if (Utils::IsStringEmpty(content->DownloadURL())) {
        if (SceneObject* button = mDownlordButtonObj.Get()) button->SetActive(false);
        if (SceneObject* button = mDeleteButton.Get()) button->SetActive(false);
    }
    if (Utils::IsStringEmpty(content->StreamingURL())) {
        if (SceneObject* button = mStreamingButtonObj.Get()) button->SetActive(false);
    }
}

void ContentListItem::VisitRefs(RefVisitor& visit) {
    BaseListItem::VisitRefs(visit);
    visit(mDownlordButtonObj);
    visit(mStreamingButtonObj);
    visit(mDeleteButton);
}

}  // namespace vr360
