#pragma once
// ContentListItem: a content card, filled from a ContentDto: title, author, summary, thumbnail,
// and the stream, download-or-play and delete buttons, of which it hides those the record gives
// no URL for.
//
// Threads: main thread only.

#include "catalogue/BaseListItem.h"

namespace vr360 {

class ContentListItem : public BaseListItem {
    VR360_CLONEABLE(ContentListItem)
public:
    ObjectRef mDownlordButtonObj;
    ObjectRef mStreamingButtonObj;
    ObjectRef mDeleteButton;

    // A new card from `itemTemplate` showing `content`.
    static ContentListItem* Instantiate(const SceneObject& itemTemplate, const ContentDtoPtr& content);

    void SetShowItem();
    void VisitRefs(RefVisitor& visit) override;
};

}  // namespace vr360
