/*
 * Builds the text form of channel and content records, one line per field, in the order of their
 * field lists.
 */
#include "service/ChannelDto.h"
#include "service/ContentDto.h"

namespace vr360 {

// The label is the member's own name; first holds back the newline before the first line.
#define VR360_DESCRIBE_FIELD(Property, field)                               \
    detail::AppendDescriptionLine(out, #field, field, first);               \
    first = false;

std::string ChannelDto::Description() const {
    std::string out;
    bool first = true;
    VR360_CHANNEL_FIELDS(VR360_DESCRIBE_FIELD)
    return out;
}

std::string ContentDto::Description() const {
    std::string out;
    bool first = true;
    VR360_CONTENT_FIELDS(VR360_DESCRIBE_FIELD)
    return out;
}

#undef VR360_DESCRIBE_FIELD

}  // namespace vr360
