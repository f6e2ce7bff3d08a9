/*
 * Sends catalogue requests, reads the replies into records or a token and hands the result to a
 * stored callback. A request method cancels the pending request of its kind, stores the new
 * callback, clears the completion flag if it asks for a list, and calls Send. The reply reaches a
 * complete method, which reads it at once and leaves the last step to Deliver. That step uses the
 * stored callback, so the cancel has to come before the callback is replaced.
 */
#include "service/CatalogueManager.h"

#include "engine/Engine.h"
#include "engine/Log.h"

namespace vr360 {
namespace {

// The current engine's settings and delivery of new service objects.
struct ServiceSettings {
    BackendConfig settings;
    ReplyDelivery delivery;
};

// Returned by reference, so the setters below change the engine's own object and not a copy.
ServiceSettings& Current() { return Engine::Current().Owned<ServiceSettings>(); }

}  // namespace

ReplyDelivery InlineDelivery() {
    return [](std::function<void()> step) { step(); };
}

void CatalogueManager::SetSettings(BackendConfig settings) { Current().settings = std::move(settings); }

BackendConfig CatalogueManager::Settings() { return Current().settings; }

void CatalogueManager::SetDelivery(ReplyDelivery delivery) { Current().delivery = std::move(delivery); }

ReplyDelivery CatalogueManager::Delivery() {
    const ReplyDelivery& delivery = Current().delivery;
    return delivery ? delivery : InlineDelivery();
}

std::shared_ptr<CatalogueManager> CatalogueManager::GetInstance() { return GetInstance(Settings()); }

std::shared_ptr<CatalogueManager> CatalogueManager::GetInstance(const BackendConfig& settings, ReplyDelivery delivery) {
    // Objects are made with make_shared because Send and Deliver call shared_from_this, which
    // needs a shared owner. Delivery() is evaluated only when the given delivery is empty, so a
    // call with explicit settings and a delivery does not reach the engine here.
    return std::make_shared<CatalogueManager>(Tag{}, settings, delivery ? std::move(delivery) : Delivery());
}

CatalogueManager::CatalogueManager(Tag, const BackendConfig& settings, ReplyDelivery delivery)
    : mClient(std::make_unique<MobileServiceClient>(settings.AppURL, settings.AppKey)), mDelivery(std::move(delivery)) {}

// Moving the pointer out empties the slot, so a second call in a row does nothing; the request
// methods rely on this, as Send cancels once more. A finished request stays in its slot until the
// next one of its kind takes its place.
void CatalogueManager::CancelPending(Kind kind) {
    // Cancel waits for a step of that request running on the HTTP thread, so once it returns
    // nothing of the old request touches the stored callback or the flag again.
    if (auto pending = std::move(mPending[kind])) pending->Cancel();
}

// Starts one request and returns the handle that controls it. Lists may be up to 134,217,728 bytes
// (128 * 1024 * 1024), while a token passes 0, which keeps the client's own limit.
RequestHandle CatalogueManager::Send(Kind kind, const std::string& api, Handler handler) {
    CancelPending(kind);
    auto request = std::make_shared<RequestState>();
    // Stored before the call to the client, since the reply may arrive on the HTTP thread before
    // that call returns.
    mPending[kind] = request;
    // The lambda holds the object, so it lives until the reply has been handled.
    RequestHandle rest = mClient->InvokeApi<nlohmann::json>(
        api,
        [self = shared_from_this(), request, handler](ServiceResponse<nlohmann::json> response) {
            ((*self).*handler)(response, request);
        },
        kind == kToken ? 0 : kListReplyMaxBytes);
    // Letting the client's handle go at the end of this function would cancel the transfer, so it
    // is released and chained to the request that the caller's handle controls.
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
    // Cleared before sending, because a quick reply may set the flag before Send returns. Clearing
    // it afterwards would wipe out that result, and a poller would go on waiting.
    SetIsChannelListComplete(false);
    return Send(kChannelList, "channels", &CatalogueManager::completeGetChannelList);
}

RequestHandle CatalogueManager::getContentList(std::int32_t channelID, onCompleteGetContentlList callback) {
    CancelPending(kContentList);
    mGetContentListCallBack = std::move(callback);
    SetIsContentListComplete(false);
    // The std::string argument selects the overload that only sends. Channel 7 gives
    // "contents?channel_id=7".
    return getContentList("contents?channel_id=" + std::to_string(channelID));
}

RequestHandle CatalogueManager::getContentList(onCompleteGetContentlList callback) {
    CancelPending(kContentList);
    mGetContentListCallBack = std::move(callback);
    SetIsContentListComplete(false);
    return getContentList(std::string("contents"));
}

// Leaves the stored callback and the flag as they are. After a delivered reply the callback is
// already dropped, so a direct call then updates just the failure and the flag.
RequestHandle CatalogueManager::getContentList(const std::string& api) {
    return Send(kContentList, api, &CatalogueManager::completeGetContentList);
}

// The texts go into the query as they are, so the caller must pass them ready for it. Container
// "a" and time "10" give "blobsas?cn=a&am=10".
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

// Tokens have no completion flag to clear. The token callback is kept after it has run, so a
// direct call here uses the one stored last.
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
    auto result = ReadChannelListReply(response, failure);
    // Only the finished records travel with the step. Capturing plain this is enough because
    // Deliver wraps the step together with a shared pointer to the object, and mutable allows the
    // captured values to be moved out.
    Deliver(request, [this, result = std::move(result), failure = std::move(failure)]() mutable {
        mChannelListFailure = std::move(failure);
        DeliverList(mGetChannelListCallBack, std::move(result), "completeGetChannelList");
        // Set last, so that a poller that sees true also sees the failure and whatever the
        // callback stored.
        SetIsChannelListComplete(true);
    });
}

void CatalogueManager::completeGetContentList(ServiceResponse<nlohmann::json>& response,
                                              const std::shared_ptr<RequestState>& request) {
    CatalogueFailure failure;
    auto result = ReadContentListReply(response, failure);
    // Keeps the order of the channel step: failure, callback, then flag.
    Deliver(request, [this, result = std::move(result), failure = std::move(failure)]() mutable {
        mContentListFailure = std::move(failure);
        DeliverList(mGetContentListCallBack, std::move(result), "completeGetContentList");
        SetIsContentListComplete(true);
    });
}

void CatalogueManager::completeGetContentToken(ServiceResponse<nlohmann::json>& response,
                                               const std::shared_ptr<RequestState>& request) {
    ContentTokenReply reply = ReadContentTokenReply(response);
    if (!reply.Deliver) {
        // A failure calls no token callback; only a caller that asked is told why.
        if (mGetContentTokenFailedCallBack)
            Deliver(request, [this, reason = std::move(reply.FailureReason)] {
                // Tested again because the step may run later than the check above, when the
                // callback may have been replaced by an empty one.
                if (mGetContentTokenFailedCallBack) mGetContentTokenFailedCallBack(reason);
            });
        return;
    }
    // A reply without a "token" key also comes this way, and its callback receives none. That
    // differs from a failed request, which has already returned above.
    Deliver(request, [this, token = std::move(reply.Token)]() mutable {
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
