/*
 * Sends catalogue requests through CatalogueManager and blocks the calling thread until each one
 * is answered, runs out of time or is stopped. The two list functions hand Fetch small callables
 * that send the request, read its completion flag and read its failure record, so the waiting and
 * the error handling are written once. FindContent builds on both, asking for the channel list and
 * then for one channel's contents at a time. The wait only polls and sleeps, so replies have to be
 * delivered on another thread.
 */
#include "app/BackendQueries.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/PrintableText.h"
#include "service/ChannelDto.h"
#include "service/ChannelId.h"
#include "service/ContentDto.h"

namespace vr360 {
namespace {

// The limit holds for each request separately, so FindContent can take several times as long in
// total.
constexpr auto kReplyWait = std::chrono::seconds(60);

// Waits until `done` reads true: false after kReplyWait or when `stop` says so.
template <typename Pred>
bool WaitFor(Pred done, const std::function<bool()>& stop) {
    // The steady clock keeps the deadline in place when the system's time of day is changed.
    const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
    // Completion is tested first in each round, so a reply that has arrived wins over a stop or a
    // passed deadline.
    while (!done()) {
        // An empty std::function throws when called, hence the test before the call.
        if (stop && stop()) return false;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One request: `send` starts it with a callback that stores the list, `complete` and `failure`
// read the service's flag and record of it.
template <typename List, typename Send, typename Complete, typename Failure>
BackendAnswer<List> Fetch(const std::string& url, const std::function<bool()>& stop, Send send, Complete complete,
                          Failure failure) {
    BackendAnswer<List> answer;
    // The callback runs on the HTTP thread; the flag's acquire read publishes `result`.
    auto result = std::make_shared<std::optional<List>>();
    // The callback holds only a weak reference. If the wait is given up, a late reply finds the
    // target gone and is dropped, where a captured reference to a local would dangle.
    std::weak_ptr<std::optional<List>> target = result;
    RequestHandle request = send([target](std::optional<List> list) {
        if (auto r = target.lock()) *r = std::move(list);
    });
    if (!WaitFor(complete, stop)) {
        // WaitFor returns false both for a timeout and for a stop, so `stop` is asked again to
        // tell them apart. It therefore has to keep answering true once it has done so.
        answer.interrupted = stop && stop();
        // The address is escaped here because this message does not pass through
        // CatalogueFailureText, which escapes its own.
        answer.error = answer.interrupted ? "interrupted" : "no answer from the backend at " + EscapeControlCharacters(url);
        return answer;
    }
    // The failure record is read only after the completion flag. An empty text means success.
    answer.error = CatalogueFailureText(failure(), url);
    // A request that succeeded without storing a list gives an empty list, so callers can take a
    // missing list to mean failure.
    if (answer.error.empty()) answer.list = result->value_or(List{});
    return answer;
}

}  // namespace

BackendAnswer<ChannelDtoList> FetchChannelList(CatalogueManager& service, const std::string& url,
                                               const std::function<bool()>& stop) {
    // The lambdas capture by reference, which holds because Fetch calls them only before it
    // returns.
    return Fetch<ChannelDtoList>(
        url, stop, [&](auto callback) { return service.getChannelList(std::move(callback)); },
        [&] { return service.IsChannelListComplete(); }, [&]() -> const CatalogueFailure& { return service.LastChannelListFailure(); });
}

BackendAnswer<ContentDtoList> FetchContentList(CatalogueManager& service, std::int32_t channelId, const std::string& url,
                                               const std::function<bool()>& stop) {
    return Fetch<ContentDtoList>(
        url, stop, [&](auto callback) { return service.getContentList(channelId, std::move(callback)); },
        [&] { return service.IsContentListComplete(); }, [&]() -> const CatalogueFailure& { return service.LastContentListFailure(); });
}

// Fetch takes an empty result for success, so each new failure kind needs a case here that sets
// some text.
std::string CatalogueFailureText(const CatalogueFailure& failure, const std::string& url) {
    using Kind = CatalogueFailure::Kind;
    const std::string at = "the backend at " + url;
    std::string text;
    switch (failure.FailureKind) {
        case Kind::None: return {};
        case Kind::Transport: text = "cannot reach " + at + ": " + failure.Message; break;
        case Kind::HttpStatus:
            if (failure.StatusCode == 401 || failure.StatusCode == 403) {
                text = at + " refused the application key (HTTP " + std::to_string(failure.StatusCode) + ")";
            } else if (failure.StatusCode == 200) {
                // A status of 200 can still be recorded as an HttpStatus failure; it gets its own
                // wording, since "answered HTTP 200" would read like success.
                text = at + " sent an empty reply";
            } else {
                text = at + " answered HTTP " + std::to_string(failure.StatusCode);
            }
            break;
        case Kind::StatusError: text = at + " reported an error (" + failure.Message + ")"; break;
        case Kind::BadReply: text = at + " sent a reply that is not a catalogue: " + failure.Message; break;
    }
    // Escaping once at the end covers both the address and the failure's message.
    return EscapeControlCharacters(text);
}

std::string OfflineText(const std::string& command) {
    return "offline (--offline): `" + command + "` needs the backend; nothing was asked";
}

// Requests run one after another and end at the first match. A failed request ends the search with
// its error, so the not-found result is given only when every list asked for has arrived.
ContentLookup FindContent(CatalogueManager& service, const std::string& contentId,
                          const std::optional<std::int32_t>& channelId, const std::string& url,
                          const std::function<bool()>& stop) {
    ContentLookup lookup;
    BackendAnswer<ChannelDtoList> channels = FetchChannelList(service, url, stop);
    if (!channels.list) {
        lookup.error = channels.error;
        return lookup;
    }
    for (const ChannelDtoPtr& channel : *channels.list) {
        // A null record, or an id that ParseChannelId gives no value for, is skipped without
        // failing the search.
        const std::optional<std::int32_t> id = channel ? ParseChannelId(channel->ChannelID().value_or("")) : std::nullopt;
        if (!id || (channelId && *id != *channelId)) continue;
        BackendAnswer<ContentDtoList> contents = FetchContentList(service, *id, url, stop);
        if (!contents.list) {
            lookup.error = contents.error;
            return lookup;
        }
        for (const ContentDtoPtr& content : *contents.list) {
            if (content && content->ContentID().value_or("") == contentId) {
                lookup.channel = channel;
                lookup.content = content;
                return lookup;
            }
        }
        // The requested channel has been searched, so the rest of the list is not looked at.
        if (channelId) break;
    }
    return lookup;
}

}  // namespace vr360
