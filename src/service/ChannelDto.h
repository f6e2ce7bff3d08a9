#pragma once
// ChannelDto: one channel of the catalogue, exactly as the backend sent it.
// Threads and ownership as for every catalogue record (CatalogueRecord.h): made by the service
// while it reads a reply, shared by pointer with the list it belongs to, never changed after.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/CatalogueRecord.h"

namespace vr360 {

// The fields in declaration order: X(Property, field).
#define VR360_CHANNEL_FIELDS(X) \
    X(ChannelID, channel_id)     \
    X(ThumbnailURL, thumbnail_url) \
    X(Title, title)              \
    X(Summary, summary)          \
    X(DispOrder, disp_order)

class ChannelDto {
    VR360_CHANNEL_FIELDS(VR360_DTO_PROPERTY)

public:
    // Every field as " name :value", one per line, in declaration order, no trailing line feed.
    std::string Description() const;
};

using ChannelDtoPtr = std::shared_ptr<ChannelDto>;
using ChannelDtoList = std::vector<ChannelDtoPtr>;

}  // namespace vr360
