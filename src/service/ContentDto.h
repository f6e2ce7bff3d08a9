#pragma once
// ContentDto: one content of a channel, exactly as the backend sent it.
// Threads and ownership as for every catalogue record (CatalogueRecord.h): made by the service
// while it reads a reply, shared by pointer with the list it belongs to, never changed after.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "service/CatalogueRecord.h"

namespace vr360 {

// The fields in declaration order: X(Property, field).
#define VR360_CONTENT_FIELDS(X)      \
    X(ChannelID, channel_id)         \
    X(ContentID, content_id)         \
    X(ThumbnailURL, thumbnail_url)   \
    X(Title, title)                  \
    X(Author, author)                \
    X(DimentionType, dimention_type) \
    X(DispOrder, disp_order)         \
    X(DownloadURL, download_url)     \
    X(FileSize, file_size)           \
    X(Mark, mark)                    \
    X(OpenDate, open_date)           \
    X(CloseDate, close_date)         \
    X(PlayTime, play_time)           \
    X(PlayType, play_type)           \
    X(RegistDate, regist_date)       \
    X(Stereoscopic, stereoscopic)    \
    X(Summary, summary)              \
    X(StreamingURL, streaming_url)   \
    X(Container, container)

class ContentDto {
    VR360_CONTENT_FIELDS(VR360_DTO_PROPERTY)

public:
    // Every field as " name :value", one per line, in declaration order, no trailing line feed.
    std::string Description() const;
};

using ContentDtoPtr = std::shared_ptr<ContentDto>;
using ContentDtoList = std::vector<ContentDtoPtr>;

}  // namespace vr360
