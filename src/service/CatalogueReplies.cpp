/*
 * Turns a decoded backend reply into channel or content records, or into a token, and reports a
 * malformed reply as a failure rather than an exception. Both list readers go through ReadList,
 * which checks the HTTP status and the JSON shape, fills one record per array element, then sorts.
 * The list path empties the response as it goes, so a response can be read once; the token path
 * leaves it unchanged. Callers must look at the failure even when they get a list, because a bad
 * element still leaves the records before it.
 */
#include "service/CatalogueReplies.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Log.h"
#include "service/DispOrder.h"

namespace vr360 {
namespace {

// A reply that is not of the expected shape; its text goes into the handler's log line.
class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses each disp_order once into a key and sorts by the keys, rather than parsing in the
// comparison. Orders "10", none, "9" come out as "9", "10", none, where comparing the texts would
// put "10" before "9".
template <typename Ptr>
void SortList(std::vector<Ptr>& list) {
    if (list.size() < 2) return;
    std::vector<std::pair<std::optional<std::int32_t>, Ptr>> keyed;
    keyed.reserve(list.size());
    for (auto& record : list) {
        std::optional<std::int32_t> order;
        if (record && record->DispOrder()) order = ParseDispOrder(*record->DispOrder());
        keyed.emplace_back(order, record);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // A record without a number sorts after one that has it; two without compare as equal, and
        // the stable sort keeps their given order.
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

// The text of a string member, moved out of the document (which is dropped right after).
std::optional<std::string> StringValue(nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A number or null gives none, just like a missing key: {"id": 5} read for "id" is none, not
    // "5".
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return std::move(it->get_ref<std::string&>());
}

void Fill(nlohmann::json& object, ChannelDto& record) {
// The field name is both the member and the JSON key, so renaming an entry of the field list
// changes which key is read.
#define VR360_FILL_FIELD(Property, field) record.Set##Property(StringValue(object, #field));
    VR360_CHANNEL_FIELDS(VR360_FILL_FIELD)
#undef VR360_FILL_FIELD
}

void Fill(nlohmann::json& object, ContentDto& record) {
#define VR360_FILL_FIELD(Property, field) record.Set##Property(StringValue(object, #field));
    VR360_CONTENT_FIELDS(VR360_FILL_FIELD)
#undef VR360_FILL_FIELD
}

// Steps shared by both list replies. Returns the list (or none) and records why it failed.
// The reply is consumed: its text goes once the document exists, and each element of the list
// gives its texts to its record and is dropped, so a long list is never held twice.
template <typename Dto>
std::optional<std::vector<std::shared_ptr<Dto>>> ReadList(ServiceResponse<nlohmann::json>& response,
                                                          const char* handler, const char* arrayKey,
                                                          CatalogueFailure& failure) {
    failure = {};
    failure.StatusCode = response.StatusCode;
    std::optional<std::vector<std::shared_ptr<Dto>>> result;
    if (response.StatusCode != 200 || response.Content.empty()) {
        Log::Info(std::string(handler) + " :Http Error");
        // Status 0 is taken as no HTTP answer at all, so the transport text is reported; 404 gives
        // "HTTP status 404", and 200 without a body gives "empty reply".
        if (response.StatusCode == 0) {
            failure.FailureKind = CatalogueFailure::Kind::Transport;
            failure.Message = response.ErrorMessage;
        } else {
            failure.FailureKind = CatalogueFailure::Kind::HttpStatus;
            failure.Message = response.StatusCode == 200 ? "empty reply" : "HTTP status " + std::to_string(response.StatusCode);
        }
        return result;
    }
    // Swapping with an empty string gives the buffer back, which clear() need not do.
    std::string().swap(response.Content);
    try {
        if (!response.Data) throw ReplyError(response.DecodeError);
        nlohmann::json& body = *response.Data;
        if (!body.is_object()) throw ReplyError("the reply is not a JSON object");
        auto status = body.find("status");
        if (status == body.end()) throw ReplyError("the reply has no \"status\"");
        if (!status->is_string()) throw ReplyError("\"status\" is not a string");
        if (status->get<std::string>() == "OK") {
            // The list exists from here on, so a later throw returns it as filled so far. Without
            // the array it is empty rather than none; if element 2 is not an object it holds the
            // records of elements 0 and 1, with BadReply in failure.
            result.emplace();
            auto array = body.find(arrayKey);
            if (array == body.end()) throw ReplyError(std::string("the reply has no \"") + arrayKey + "\"");
            if (!array->is_array()) throw ReplyError(std::string("\"") + arrayKey + "\" is not an array");
            result->reserve(array->size());
            for (std::size_t i = 0; i < array->size(); ++i) {
                nlohmann::json& element = (*array)[i];
                if (!element.is_object())
                    throw ReplyError(std::string("element ") + std::to_string(i) + " of \"" + arrayKey + "\" is not an object");
                auto record = std::make_shared<Dto>();
                Fill(element, *record);
                result->push_back(std::move(record));
                // Frees the element's values but keeps its slot, so the size and indexes stay
                // valid for the loop.
                element = nullptr;
            }
        } else {
            Log::Info(std::string(handler) + " :Status Error");
            failure.FailureKind = CatalogueFailure::Kind::StatusError;
            failure.Message = "status " + status->get<std::string>();
        }
    } catch (const std::exception& e) {
        Log::Info(std::string(handler) + " :" + e.what());
        failure.FailureKind = CatalogueFailure::Kind::BadReply;
        failure.Message = e.what();
    }
    response.Data.reset();
    if (result) SortList(*result);
    return result;
}

}  // namespace

std::optional<ChannelDtoList> ReadChannelListReply(ServiceResponse<nlohmann::json>& response, CatalogueFailure& failure) {
    return ReadList<ChannelDto>(response, "completeGetChannelList", "channels", failure);
}

std::optional<ContentDtoList> ReadContentListReply(ServiceResponse<nlohmann::json>& response, CatalogueFailure& failure) {
    return ReadList<ContentDto>(response, "completeGetContentList", "contents", failure);
}

// Deliver starts false and becomes true only after all the checks have passed, so each early
// return means a failure.
ContentTokenReply ReadContentTokenReply(const ServiceResponse<nlohmann::json>& response) {
    ContentTokenReply reply;
    if (response.StatusCode != 200 || response.Content.empty()) {
        reply.FailureReason = response.StatusCode == 0     ? response.ErrorMessage
                              : response.StatusCode == 200 ? std::string("empty reply")
                                                           : "HTTP status " + std::to_string(response.StatusCode);
        return reply;
    }
    try {
        if (!response.Data) throw ReplyError(response.DecodeError);
        const nlohmann::json& body = *response.Data;
        if (!body.is_object()) throw ReplyError("the reply is not a JSON object");
        auto status = body.find("status");
        if (status == body.end()) throw ReplyError("the reply has no \"status\"");
        if (!status->is_string()) throw ReplyError("\"status\" is not a string");
        if (status->get<std::string>() != "OK") {
            reply.FailureReason = "status " + status->get<std::string>();
            return reply;
        }
        // A missing "token" is still delivered, as none; a "token" that is null or a number throws
        // and becomes a failure.
        if (auto it = body.find("token"); it != body.end()) {
            if (!it->is_string()) throw ReplyError("\"token\" is not a string");
            reply.Token = it->get<std::string>();
        }
    } catch (const std::exception& e) {
        Log::Info(std::string("completeGetContentToken :") + e.what());
        reply.FailureReason = e.what();
        return reply;
    }
    reply.Deliver = true;
    return reply;
}

void SortByDispOrder(ChannelDtoList& list) { SortList(list); }
void SortByDispOrder(ContentDtoList& list) { SortList(list); }

}  // namespace vr360
