#pragma once
// BackendQueries: the catalogue requests of the command line (vr360 channels, contents,
// install), each waited for to its end, and the one message each kind of failure has in every
// command: a refused key reads the same in `channels` as in `install`.
//
// Threads: the command's thread waits; the replies arrive on the HTTP thread (the service is
// made with inline delivery) and are read after the completion flag's acquire.
// Failure: a request that failed, timed out or was interrupted gives no list and a message
// (already escaped for the terminal).

#include <functional>
#include <optional>
#include <string>

#include "service/CatalogueManager.h"

namespace vr360 {

template <typename List>
struct BackendAnswer {
    std::optional<List> list;  // none when the request failed
    std::string error;         // why, when it failed: one line for the terminal
    bool interrupted = false;
};

// `stop` (optional) is asked while waiting; when it answers true the wait ends as interrupted.
BackendAnswer<ChannelDtoList> FetchChannelList(CatalogueManager& service, const std::string& url,
                                               const std::function<bool()>& stop = {});
BackendAnswer<ContentDtoList> FetchContentList(CatalogueManager& service, std::int32_t channelId, const std::string& url,
                                               const std::function<bool()>& stop = {});

// Where a content was found: its channel as the channel list gives it, and its record.
struct ContentLookup {
    ChannelDtoPtr channel;
    ContentDtoPtr content;
    std::string error;  // set when the backend failed; both none and no error: not found
};
// Looks for `contentId` in channel `channelId` when given, else in every channel of the channel
// list in its order.
ContentLookup FindContent(CatalogueManager& service, const std::string& contentId,
                          const std::optional<std::int32_t>& channelId, const std::string& url,
                          const std::function<bool()>& stop = {});

// The message for a list request that did not give a catalogue; empty when it did.
std::string CatalogueFailureText(const CatalogueFailure& failure, const std::string& url);

// What a command that needs the backend says under --offline.
std::string OfflineText(const std::string& command);

}  // namespace vr360
