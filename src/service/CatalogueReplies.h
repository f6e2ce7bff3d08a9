#pragma once
// CatalogueReplies: how the catalogue service reads the backend's replies (the channel list,
// a channel's content list, a download token) into records. Kept apart from the requests so
// that the reading can be exercised on any bytes without a network (tests, fuzz targets).
//
// Threads: any; plain functions. In the app they run on the HTTP thread (step 3 of the reply
// path, see CatalogueManager.h) and log their lines there.
// Ownership: the list readers consume the reply (its text and document are released as the
// records are made); the returned records are the caller's.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "service/ChannelDto.h"
#include "service/ContentDto.h"
#include "service/ServiceRequest.h"

namespace vr360 {

// Why the last list request gave none (or a short list); for messages of command-line tools.
struct CatalogueFailure {
    enum class Kind { None, Transport, HttpStatus, StatusError, BadReply };
    Kind FailureKind = Kind::None;
    long StatusCode = 0;
    std::string Message;  // transport error text, or what was wrong with the reply
};

// The records of a channel list reply ({"status":"OK","channels":[...]}) in display order;
// none when the reply failed, with `failure` saying why (it is reset first).
std::optional<ChannelDtoList> ReadChannelListReply(ServiceResponse<nlohmann::json>& response, CatalogueFailure& failure);
// The same for a content list reply ({"status":"OK","contents":[...]}).
std::optional<ContentDtoList> ReadContentListReply(ServiceResponse<nlohmann::json>& response, CatalogueFailure& failure);

// A token reply: Deliver is false when the reply is no answer to hand to the caller (a failed
// request, a status other than "OK", a reply of the wrong shape); Token is the "token" text,
// none when the key is missing.
struct ContentTokenReply {
    bool Deliver = false;
    std::optional<std::string> Token;
    std::string FailureReason;  // why it is not delivered (for a caller that asks)
};
ContentTokenReply ReadContentTokenReply(const ServiceResponse<nlohmann::json>& response);

// Orders records by disp_order read as a 32-bit signed decimal integer, ascending; records
// whose disp_order is missing or not such a number follow the others in their given order.
void SortByDispOrder(ChannelDtoList& list);
void SortByDispOrder(ContentDtoList& list);

}  // namespace vr360
