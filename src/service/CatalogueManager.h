#pragma once
// CatalogueManager: the catalogue service. It asks the backend for the channel list, a
// channel's content list and a package's download token, turns the JSON replies into
// ChannelDto / ContentDto records in display order (disp_order as a 32-bit integer), and hands
// the result to the caller's callback.
//
// Threads: requests are started on the main thread. The completion handlers, and so the
// callbacks, run on the HTTP thread: a callback must only store what it gets, and must reach
// scene state through a std::weak_ptr (a reply may come after its scene was unloaded). After a
// list callback has returned, the completion flag is stored with release order; the main
// thread reads it (IsChannelListComplete / IsContentListComplete) with acquire order, and then
// also sees what the callback stored. No two requests of one kind may be pending at once on
// one object.
// Ownership: GetInstance() makes a new object with its own MobileServiceClient; a pending
// request keeps its object alive until its reply has been handled.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "service/BackendConfig.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"
#include "service/MobileServiceClient.h"

namespace vr360 {

// Why the last list request gave none (or a short list); for messages of command-line tools.
struct CatalogueFailure {
    enum class Kind { None, Transport, HttpStatus, StatusError, BadReply };
    Kind FailureKind = Kind::None;
    long StatusCode = 0;
    std::string Message;  // transport error text, or what was wrong with the reply
};

class CatalogueManager : public std::enable_shared_from_this<CatalogueManager> {
    struct Tag {};

public:
    using onCompleteGetChannelList = std::function<void(std::optional<ChannelDtoList> resultList)>;
    using onCompleteGetContentlList = std::function<void(std::optional<ContentDtoList> resultList)>;
    using onGetContentToken = std::function<void(std::optional<std::string> token)>;

    // The process-wide AppURL / AppKey that GetInstance() uses; set once at start-up.
    static void SetSettings(BackendConfig settings);
    static BackendConfig Settings();

    // A new service object with its own client on the current settings.
    static std::shared_ptr<CatalogueManager> GetInstance();
    // A new service object on the given settings.
    static std::shared_ptr<CatalogueManager> GetInstance(const BackendConfig& settings);

    CatalogueManager(Tag, const BackendConfig& settings);

    void getChannelList(onCompleteGetChannelList callback);

    // "contents?channel_id={channelID}".
    void getContentList(std::int32_t channelID, onCompleteGetContentlList callback);
    // "contents".
    void getContentList(onCompleteGetContentlList callback);
    // Sends `api` unchanged, handled as a content list with the stored callback.
    void getContentList(const std::string& api);

    // "blobsas?cn={container}&am={effectivenessTime}" (texts inserted without encoding).
    void getContentToken(const std::string& container, const std::string& effectivenessTime, onGetContentToken callback);
    // "blobsas?cn={container}".
    void getContentToken(const std::string& container, onGetContentToken callback);
    // "blobsas?cn={container}&am={effectivenessTime}&bn={blob}".
    void getContentToken(const std::string& container, const std::string& effectivenessTime, const std::string& blob,
                         onGetContentToken callback);
    // Sends `api` unchanged, handled as a token reply with the stored callback.
    void getContentToken(const std::string& api);

    bool IsChannelListComplete() const { return mIsChannelListCompleteFlg.load(std::memory_order_acquire); }
    void SetIsChannelListComplete(bool value) { mIsChannelListCompleteFlg.store(value, std::memory_order_release); }
    bool IsContentListComplete() const { return mIsContentListCompleteFlg.load(std::memory_order_acquire); }
    void SetIsContentListComplete(bool value) { mIsContentListCompleteFlg.store(value, std::memory_order_release); }

    // Valid once the matching completion flag is set.
    const CatalogueFailure& LastChannelListFailure() const { return mChannelListFailure; }
    const CatalogueFailure& LastContentListFailure() const { return mContentListFailure; }

    MobileServiceClient& Client() { return *mClient; }

private:
    void completeGetChannelList(const ServiceResponse<nlohmann::json>& response);
    void completeGetContentList(const ServiceResponse<nlohmann::json>& response);
    void completeGetContentToken(const ServiceResponse<nlohmann::json>& response);

    onCompleteGetChannelList mGetChannelListCallBack;
    std::atomic<bool> mIsChannelListCompleteFlg{false};
    onCompleteGetContentlList mGetContentListCallBack;
    std::atomic<bool> mIsContentListCompleteFlg{false};
    onGetContentToken mGetContentTokenCallBack;
    std::unique_ptr<MobileServiceClient> mClient;

    CatalogueFailure mChannelListFailure;
    CatalogueFailure mContentListFailure;
};

// Orders records by disp_order read as a 32-bit signed decimal integer, ascending; records
// whose disp_order is missing or not such a number follow the others in their given order.
void SortByDispOrder(ChannelDtoList& list);
void SortByDispOrder(ContentDtoList& list);

}  // namespace vr360
