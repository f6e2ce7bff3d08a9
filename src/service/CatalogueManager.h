#pragma once
// CatalogueManager: the catalogue service. It asks the backend for the channel list, a
// channel's content list and a package's download token, turns the JSON replies into
// ChannelDto / ContentDto records in display order (disp_order as a 32-bit integer), and hands
// the result to the caller's callback.
//
// Threads: requests are started on one thread (the main thread in the app). A reply is read on
// the HTTP thread; the last step of its handling (the caller's callback, then clearing the
// stored callback, then setting the completion flag with release order) is handed to the
// service's delivery in one piece. In the app the delivery posts it to the engine's main-thread
// queue, so callbacks run on the main thread at the start of a frame; the windowless
// subcommands deliver inline on the HTTP thread (they run no frame loop). Either way a frame
// task or poller that reads the flag with acquire order (IsChannelListComplete /
// IsContentListComplete) then also sees what the callback stored.
// Ownership: GetInstance() makes a new object with its own MobileServiceClient; a pending
// request keeps its object alive until its reply has been handled. Every request returns its
// handle: cancelling it or letting it go means that its callback never starts afterwards (and
// its flag stays as it is). A new request of one kind cancels the one of that kind still in
// flight on the same object, so a reload delivers only the newest reply.
// Limits: the client's (RestClient: 60 s in total, replies of at most 16 MiB, JSON nested at
// most 256 levels), except that channel and content lists, which grow with the catalogue, may
// be up to kListReplyMaxBytes (100,000 contents are about 35 MB); a reply past a limit is
// handled as a failed request.
//
// The reply path, from curl to a scene, in five named steps (each marked where it happens):
//   1. HttpWorker::Impl::CollectFinished → Job::Finish: the transfer ends on the HTTP thread
//      and its OnDone runs (HttpWorker.cpp).
//   2. RestClient::ExecuteAsync's OnDone: the status and body become a RestResponse, handed to
//      the caller's callback through RequestState::Run, so a cancelled request stops here.
//   3. MobileServiceClient::Send: the body is parsed once into a ServiceResponse; then
//      CatalogueManager::complete* reads the records from that document (CatalogueReplies.h),
//      still on the HTTP thread (it logs its lines there).
//   4. CatalogueManager::Deliver: the last step (the caller's callback, clearing it, setting the
//      flag) goes in one piece to the service's ReplyDelivery; in the app that is
//      Engine::Poster → MainThreadQueue::Post.
//   5. Engine::RunFrame → MainThreadQueue::Drain: at the start of the next frame the step runs
//      on the main thread, again through RequestState::Run, so a request cancelled meanwhile
//      (the scene left, a reload) delivers nothing. The scene's callback stores the list, the
//      flag is published, and the scene's frame task sees it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/BackendConfig.h"
#include "service/CatalogueReplies.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"
#include "engine/net/RequestHandle.h"
#include "service/MobileServiceClient.h"

namespace vr360 {

// The largest channel or content list reply taken (a token reply keeps the client's limit).
inline constexpr std::uint64_t kListReplyMaxBytes = std::uint64_t{128} * 1024 * 1024;

// Where the service runs the last step of a reply: a function that runs the step it is given,
// now or later, on the thread it chooses, at most once.
using ReplyDelivery = std::function<void(std::function<void()> step)>;
// Runs the step at once on the HTTP thread (for programs without a frame loop).
ReplyDelivery InlineDelivery();

class CatalogueManager : public std::enable_shared_from_this<CatalogueManager> {
    struct Tag {};

public:
    using onCompleteGetChannelList = std::function<void(std::optional<ChannelDtoList> resultList)>;
    using onCompleteGetContentlList = std::function<void(std::optional<ContentDtoList> resultList)>;
    using onGetContentToken = std::function<void(std::optional<std::string> token)>;
    // Why a token request failed (transport text, HTTP status, or what was wrong with the reply).
    using onGetContentTokenFailed = std::function<void(const std::string& reason)>;

    // The current engine's AppURL / AppKey that GetInstance() uses; set once at start-up. These
    // four are main-thread calls (they reach the engine).
    static void SetSettings(BackendConfig settings);
    static BackendConfig Settings();
    // The current engine's delivery of new service objects (inline until the app sets the
    // engine's queue); an empty one means inline.
    static void SetDelivery(ReplyDelivery delivery);
    static ReplyDelivery Delivery();

    // A new service object with its own client on the current settings and delivery.
    static std::shared_ptr<CatalogueManager> GetInstance();
    // A new service object on the given settings; an empty delivery takes the engine's one.
    static std::shared_ptr<CatalogueManager> GetInstance(const BackendConfig& settings, ReplyDelivery delivery = {});

    CatalogueManager(Tag, const BackendConfig& settings, ReplyDelivery delivery);

    RequestHandle getChannelList(onCompleteGetChannelList callback);

    // "contents?channel_id={channelID}".
    RequestHandle getContentList(std::int32_t channelID, onCompleteGetContentlList callback);
    // "contents".
    RequestHandle getContentList(onCompleteGetContentlList callback);
    // Sends `api` unchanged, handled as a content list with the stored callback.
    RequestHandle getContentList(const std::string& api);

    // "blobsas?cn={container}&am={effectivenessTime}" (texts inserted without encoding).
    RequestHandle getContentToken(const std::string& container, const std::string& effectivenessTime,
                                  onGetContentToken callback);
    // "blobsas?cn={container}".
    RequestHandle getContentToken(const std::string& container, onGetContentToken callback);
    // "blobsas?cn={container}&am={effectivenessTime}&bn={blob}".
    RequestHandle getContentToken(const std::string& container, const std::string& effectivenessTime,
                                  const std::string& blob, onGetContentToken callback);
    // Sends `api` unchanged, handled as a token reply with the stored callback.
    RequestHandle getContentToken(const std::string& api);

    // After a failed token request the token callback is not called. A caller with no user to
    // cancel its wait (the command line) may ask to be told instead: `callback` then runs, in
    // the token callback's place and the same way (through the delivery, once per failed
    // request, never after a cancel). Kept for later requests of this object.
    void SetContentTokenFailedCallback(onGetContentTokenFailed callback) { mGetContentTokenFailedCallBack = std::move(callback); }

    bool IsChannelListComplete() const { return mIsChannelListCompleteFlg.load(std::memory_order_acquire); }
    void SetIsChannelListComplete(bool value) { mIsChannelListCompleteFlg.store(value, std::memory_order_release); }
    bool IsContentListComplete() const { return mIsContentListCompleteFlg.load(std::memory_order_acquire); }
    void SetIsContentListComplete(bool value) { mIsContentListCompleteFlg.store(value, std::memory_order_release); }

    // Valid once the matching completion flag is set.
    const CatalogueFailure& LastChannelListFailure() const { return mChannelListFailure; }
    const CatalogueFailure& LastContentListFailure() const { return mContentListFailure; }

    MobileServiceClient& Client() { return *mClient; }

private:
    enum Kind { kChannelList, kContentList, kToken, kKinds };
    using Handler = void (CatalogueManager::*)(ServiceResponse<nlohmann::json>&, const std::shared_ptr<RequestState>&);

    // Cancels the request of `kind` still in flight, so its reply is never delivered.
    void CancelPending(Kind kind);
    RequestHandle Send(Kind kind, const std::string& api, Handler handler);
    void Deliver(const std::shared_ptr<RequestState>& request, std::function<void()> step);

    // The list replies are taken apart while their records are made (see ReadList).
    void completeGetChannelList(ServiceResponse<nlohmann::json>& response, const std::shared_ptr<RequestState>& request);
    void completeGetContentList(ServiceResponse<nlohmann::json>& response, const std::shared_ptr<RequestState>& request);
    void completeGetContentToken(ServiceResponse<nlohmann::json>& response, const std::shared_ptr<RequestState>& request);

    onCompleteGetChannelList mGetChannelListCallBack;
    std::atomic<bool> mIsChannelListCompleteFlg{false};
    onCompleteGetContentlList mGetContentListCallBack;
    std::atomic<bool> mIsContentListCompleteFlg{false};
    onGetContentToken mGetContentTokenCallBack;
    onGetContentTokenFailed mGetContentTokenFailedCallBack;
    std::unique_ptr<MobileServiceClient> mClient;
    ReplyDelivery mDelivery;  // set at construction, read on the HTTP thread
    std::shared_ptr<RequestState> mPending[kKinds];  // the request in flight of each kind

    CatalogueFailure mChannelListFailure;
    CatalogueFailure mContentListFailure;
};

}  // namespace vr360
