/*
 * Makes a channel card in two steps that must keep their order: the base stores the record and
 * finds the parts, then SetShowItem fills them from it.
 */
#include "catalogue/ChannelListItem.h"

namespace vr360 {

ChannelListItem* ChannelListItem::Instantiate(const SceneObject& itemTemplate, const ChannelDtoPtr& channel) {
    ChannelListItem* item = InstantiateItem<ChannelListItem>(itemTemplate, channel);
    item->SetShowItem();
    return item;
}

void ChannelListItem::SetShowItem() {
    const ChannelDtoPtr& channel = std::get<ChannelDtoPtr>(mDto);
    SetPartText(mTitleObj, channel->Title());
    SetPartText(mSammaryObj, channel->Summary());
    SetThumbnailURL(channel->ThumbnailURL());
}

}  // namespace vr360
