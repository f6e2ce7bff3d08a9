#pragma once
// ChannelListItem: a channel card, filled from a ChannelDto: title, summary and thumbnail. Its
// "ListItemBackgroundGradation/Thumbnail" is also the card's button.
//
// Threads: main thread only.

#include "catalogue/BaseListItem.h"

namespace vr360 {

class ChannelListItem : public BaseListItem {
    VR360_CLONEABLE(ChannelListItem)
public:
    // A new card from `itemTemplate` showing `channel`.
    static ChannelListItem* Instantiate(const SceneObject& itemTemplate, const ChannelDtoPtr& channel);

    void SetShowItem();
};

}  // namespace vr360
