#include "service/CatalogueManager.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include "engine/Log.h"

namespace vr360 {
namespace {

std::mutex gSettingsMutex;  // guards gSettings and gDelivery
BackendConfig gSettings;
ReplyDelivery gDelivery;

// A reply that is not of the expected shape; its text goes into the handler's log line.
class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::optional<std::int32_t> ParseInt32(const DtoField& text) {
    if (!text || text->empty()) return std::nullopt;
    const char* first = text->data();
    const char* last = first + text->size();
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

template <typename Ptr>
void SortList(std::vector<Ptr>& list) {
    if (list.size() < 2) return;
    std::vector<std::pair<std::optional<std::int32_t>, Ptr>> keyed;
    keyed.reserve(list.size());
    for (auto& record : list) keyed.emplace_back(ParseInt32(record ? record->DispOrder() : DtoField{}), record);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = std::move(keyed[i].second);
}

// The text of a string member, moved out of the document (which is dropped right after).
std::optional<std::string> StringValue(nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return std::move(it->get_ref<std::string&>());
}

void Fill(nlohmann::json& object, ChannelDto& record) {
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
        if (response.StatusCode == 0) {
            failure.FailureKind = CatalogueFailure::Kind::Transport;
            failure.Message = response.ErrorMessage;
        } else {
            failure.FailureKind = CatalogueFailure::Kind::HttpStatus;
            failure.Message = response.StatusCode == 200 ? "empty reply" : "HTTP status " + std::to_string(response.StatusCode);
        }
        return result;
    }
    std::string().swap(response.Content);
    try {
        if (!response.Data) throw ReplyError(response.DecodeError);
        nlohmann::json& body = *response.Data;
        if (!body.is_object()) throw ReplyError("the reply is not a JSON object");
        auto status = body.find("status");
        if (status == body.end()) throw ReplyError("the reply has no \"status\"");
        if (!status->is_string()) throw ReplyError("\"status\" is not a string");
        if (status->get<std::string>() == "OK") {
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

void SortByDispOrder(ChannelDtoList& list) { SortList(list); }
void SortByDispOrder(ContentDtoList& list) { SortList(list); }

ReplyDelivery InlineDelivery() {
    return [](std::function<void()> step) { step(); };
}

void CatalogueManager::SetSettings(BackendConfig settings) {
    std::lock_guard lock(gSettingsMutex);
    gSettings = std::move(settings);
}

BackendConfig CatalogueManager::Settings() {
    std::lock_guard lock(gSettingsMutex);
    return gSettings;
}

void CatalogueManager::SetDelivery(ReplyDelivery delivery) {
    std::lock_guard lock(gSettingsMutex);
    gDelivery = std::move(delivery);
}

ReplyDelivery CatalogueManager::Delivery() {
    std::lock_guard lock(gSettingsMutex);
    return gDelivery ? gDelivery : InlineDelivery();
}

std::shared_ptr<CatalogueManager> CatalogueManager::GetInstance() { return GetInstance(Settings()); }

std::shared_ptr<CatalogueManager> CatalogueManager::GetInstance(const BackendConfig& settings, ReplyDelivery delivery) {
    return std::make_shared<CatalogueManager>(Tag{}, settings, delivery ? std::move(delivery) : Delivery());
}

CatalogueManager::CatalogueManager(Tag, const BackendConfig& settings, ReplyDelivery delivery)
    : mClient(std::make_unique<MobileServiceClient>(settings.AppURL, settings.AppKey)), mDelivery(std::move(delivery)) {}

void CatalogueManager::CancelPending(Kind kind) {
    // Cancel waits for a step of that request running on the HTTP thread, so once it returns
    // nothing of the old request touches the stored callback or the flag again.
    if (auto pending = std::move(mPending[kind])) pending->Cancel();
}

RequestHandle CatalogueManager::Send(Kind kind, const std::string& api, Handler handler) {
    CancelPending(kind);
    auto request = std::make_shared<RequestState>();
    mPending[kind] = request;
    // The lambda holds the object, so it lives until the reply has been handled.
    RequestHandle rest = mClient->InvokeApi<nlohmann::json>(
        api, [self = shared_from_this(), request, handler](ServiceResponse<nlohmann::json> response) {
            ((*self).*handler)(response, request);
        });
    request->Chain(rest.Release());
    return RequestHandle(request);
}

// Reply path, step 4 (see CatalogueManager.h).
void CatalogueManager::Deliver(const std::shared_ptr<RequestState>& request, std::function<void()> step) {
    // The step holds the object, which its owner may have let go meanwhile; Run skips the step
    // once the request is cancelled.
    mDelivery([self = shared_from_this(), request, step = std::move(step)] { request->Run(step); });
}

RequestHandle CatalogueManager::getChannelList(onCompleteGetChannelList callback) {
    CancelPending(kChannelList);
    mGetChannelListCallBack = std::move(callback);
    SetIsChannelListComplete(false);
    return Send(kChannelList, "channels", &CatalogueManager::completeGetChannelList);
}

RequestHandle CatalogueManager::getContentList(std::int32_t channelID, onCompleteGetContentlList callback) {
    CancelPending(kContentList);
    mGetContentListCallBack = std::move(callback);
    SetIsContentListComplete(false);
    return getContentList("contents?channel_id=" + std::to_string(channelID));
}

RequestHandle CatalogueManager::getContentList(onCompleteGetContentlList callback) {
    CancelPending(kContentList);
    mGetContentListCallBack = std::move(callback);
    SetIsContentListComplete(false);
    return getContentList(std::string("contents"));
}

RequestHandle CatalogueManager::getContentList(const std::string& api) {
    return Send(kContentList, api, &CatalogueManager::completeGetContentList);
}

RequestHandle CatalogueManager::getContentToken(const std::string& container, const std::string& effectivenessTime,
                                                onGetContentToken callback) {
    CancelPending(kToken);
    mGetContentTokenCallBack = std::move(callback);
    return getContentToken("blobsas?cn=" + container + "&am=" + effectivenessTime);
}

RequestHandle CatalogueManager::getContentToken(const std::string& container, onGetContentToken callback) {
    CancelPending(kToken);
    mGetContentTokenCallBack = std::move(callback);
    return getContentToken("blobsas?cn=" + container);
}

RequestHandle CatalogueManager::getContentToken(const std::string& container, const std::string& effectivenessTime,
                                                const std::string& blob, onGetContentToken callback) {
    CancelPending(kToken);
    mGetContentTokenCallBack = std::move(callback);
    return getContentToken("blobsas?cn=" + container + "&am=" + effectivenessTime + "&bn=" + blob);
}

RequestHandle CatalogueManager::getContentToken(const std::string& api) {
    return Send(kToken, api, &CatalogueManager::completeGetContentToken);
}

namespace {

// The end of a list reply: the caller's callback with the result, exactly once, then the
// callback is dropped. A throwing callback is logged; the completion flag is set regardless.
template <typename List>
void DeliverList(std::function<void(std::optional<List>)>& callback, std::optional<List> result, const char* handler) {
    if (callback) {
        try {
            callback(std::move(result));
        } catch (const std::exception& e) {
            Log::Error(std::string(handler) + " :callback failed: " + e.what());
        }
    }
    callback = nullptr;
}

}  // namespace

void CatalogueManager::completeGetChannelList(ServiceResponse<nlohmann::json>& response,
                                              const std::shared_ptr<RequestState>& request) {
    CatalogueFailure failure;
    auto result = ReadList<ChannelDto>(response, "completeGetChannelList", "channels", failure);
    Deliver(request, [this, result = std::move(result), failure = std::move(failure)]() mutable {
        mChannelListFailure = std::move(failure);
        DeliverList(mGetChannelListCallBack, std::move(result), "completeGetChannelList");
        SetIsChannelListComplete(true);
    });
}

void CatalogueManager::completeGetContentList(ServiceResponse<nlohmann::json>& response,
                                              const std::shared_ptr<RequestState>& request) {
    CatalogueFailure failure;
    auto result = ReadList<ContentDto>(response, "completeGetContentList", "contents", failure);
    Deliver(request, [this, result = std::move(result), failure = std::move(failure)]() mutable {
        mContentListFailure = std::move(failure);
        DeliverList(mGetContentListCallBack, std::move(result), "completeGetContentList");
        SetIsContentListComplete(true);
    });
}

void CatalogueManager::completeGetContentToken(ServiceResponse<nlohmann::json>& response,
                                               const std::shared_ptr<RequestState>& request) {
    // A failure calls no token callback; only a caller that asked is told why.
    auto failed = [&](std::string reason) {
        if (!mGetContentTokenFailedCallBack) return;
        Deliver(request, [this, reason = std::move(reason)] {
            if (mGetContentTokenFailedCallBack) mGetContentTokenFailedCallBack(reason);
        });
    };
    if (response.StatusCode != 200 || response.Content.empty()) {
        failed(response.StatusCode == 0 ? response.ErrorMessage
                                        : response.StatusCode == 200 ? std::string("empty reply")
                                                                     : "HTTP status " + std::to_string(response.StatusCode));
        return;
    }
    std::optional<std::string> token;
    try {
        if (!response.Data) throw ReplyError(response.DecodeError);
        const nlohmann::json& body = *response.Data;
        if (!body.is_object()) throw ReplyError("the reply is not a JSON object");
        auto status = body.find("status");
        if (status == body.end()) throw ReplyError("the reply has no \"status\"");
        if (!status->is_string()) throw ReplyError("\"status\" is not a string");
        if (status->get<std::string>() != "OK") {
            failed("status " + status->get<std::string>());
            return;
        }
        if (auto it = body.find("token"); it != body.end()) {
            if (!it->is_string()) throw ReplyError("\"token\" is not a string");
            token = it->get<std::string>();
        }
    } catch (const std::exception& e) {
        Log::Info(std::string("completeGetContentToken :") + e.what());
        failed(e.what());
        return;
    }
    Deliver(request, [this, token = std::move(token)]() mutable {
        Log::Info("mGetContentTokenCallBack callback start");
        if (!mGetContentTokenCallBack) return;
        try {
            mGetContentTokenCallBack(std::move(token));
        } catch (const std::exception& e) {
            Log::Error(std::string("completeGetContentToken :callback failed: ") + e.what());
        }
    });
}

}  // namespace vr360
