#include "app/CatalogueCommands.h"

#include <charconv>
#include <iostream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/BackendQueries.h"
#include "app/TextTable.h"
#include "engine/PrintableText.h"
#include "service/CatalogueManager.h"
#include "service/ChannelId.h"

namespace vr360 {
namespace {

int Usage() {
    std::cerr << "usage: vr360 channels [--json] [--backend URL] [--app-key KEY]\n"
                 "       vr360 contents CHANNEL_ID [--json] [--backend URL] [--app-key KEY]\n";
    return 2;
}

// A field as a table cell: control characters from the server (terminal escapes, carriage
// returns, line breaks) are shown escaped, never sent to the terminal.
std::string Text(const DtoField& field) { return field ? EscapeControlCharacters(*field) : std::string(); }

// Appends a record's field as `"name": "text"`, its text escaped as the JSON library writes it.
void AppendField(std::string& out, bool& first, const char* name, const DtoField& value) {
    if (!value) return;
    out += first ? "\n    \"" : ",\n    \"";
    out += name;
    out += "\": ";
    out += EscapeJsonForTerminal(nlohmann::json(*value).dump());
    first = false;
}

// Prints the list as a JSON array of its records' present fields, indented by two, exactly the
// text of the JSON library's dump(2) of that array, but a record at a time: a long list is
// never held a second time as a document or as one string.
template <typename List>
void PrintRecordsJson(const List& list, std::ostream& out) {
    if (list.empty()) {
        out << "[]\n";
        return;
    }
    out << "[\n";
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& record = list[i];
        text.assign("  {");
        bool first = true;
#define VR360_FIELD_JSON(Property, field) AppendField(text, first, #field, record->Property());
        if constexpr (std::is_same_v<typename List::value_type, ChannelDtoPtr>) {
            VR360_CHANNEL_FIELDS(VR360_FIELD_JSON)
        } else {
            VR360_CONTENT_FIELDS(VR360_FIELD_JSON)
        }
#undef VR360_FIELD_JSON
        text += first ? "}" : "\n  }";
        text += i + 1 < list.size() ? ",\n" : "\n";
        out << text;
    }
    out << "]\n";
}

// Flags of the app's common command line that mean nothing here; their values are skipped.
const std::set<std::string> kIgnoredWithValue = {"--data-dir", "--frames", "--frame-times", "--script", "--window"};
const std::set<std::string> kIgnoredAlone = {"--offscreen", "--fixed-step", "--verbose"};

}  // namespace

int RunCatalogueCommand(const std::vector<std::string>& args) {
    BackendConfigResult settings = ResolveBackendConfig(args);
    std::vector<std::string> words;
    bool json = false;
    bool offline = false;
    for (std::size_t i = 0; i < settings.RemainingArgs.size(); ++i) {
        const std::string& arg = settings.RemainingArgs[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--offline") {
            offline = true;
        } else if (kIgnoredWithValue.count(arg)) {
            ++i;
        } else if (kIgnoredAlone.count(arg)) {
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            std::cerr << "vr360: unknown option " << arg << "\n";
            return Usage();
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) return Usage();
    const std::string command = words[0];
    const bool channels = command == "channels" && words.size() == 1;
    const bool contents = command == "contents" && words.size() == 2;
    if (!channels && !contents) return Usage();
    std::int32_t channelId = 0;
    if (contents) {
        const std::string& id = words[1];
        auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), channelId);
        if (id.empty() || ec != std::errc() || end != id.data() + id.size()) {
            std::cerr << "vr360: CHANNEL_ID must be a 32-bit integer, not \"" << id << "\"\n";
            return 2;
        }
    }
    if (offline) {
        std::cerr << "vr360: " << OfflineText(command) << "\n";
        return 1;
    }
    if (!settings.Config) {
        std::cerr << "vr360: " << settings.Error << "\n";
        return 2;
    }
    const std::string url = settings.Config->AppURL;
    // No frame loop runs here, so replies are delivered on the HTTP thread.
    auto service = CatalogueManager::GetInstance(*settings.Config, InlineDelivery());

    // The channel list also decides whether a channel asked for exists.
    BackendAnswer<ChannelDtoList> channelList = FetchChannelList(*service, url);
    if (!channelList.list) {
        std::cerr << "vr360: " << channelList.error << "\n";
        return 1;
    }
    if (channels) {
        const ChannelDtoList& list = *channelList.list;
        if (json) {
            PrintRecordsJson(list, std::cout);
            return 0;
        }
        if (list.empty()) {
            std::cout << "no channels\n";
            return 0;
        }
        std::vector<std::vector<std::string>> rows{{"ID", "ORDER", "TITLE", "SUMMARY"}};
        for (const auto& c : list) rows.push_back({Text(c->ChannelID()), Text(c->DispOrder()), Text(c->Title()), Text(c->Summary())});
        PrintTable(std::cout, rows);
        return 0;
    }

    bool listed = false;
    for (const auto& c : *channelList.list) {
        if (c && c->ChannelID() && ParseChannelId(*c->ChannelID()) == channelId) listed = true;
    }
    if (!listed) {
        std::cerr << "vr360: the backend at " << EscapeControlCharacters(url) << " has no channel " << channelId
                  << " (see vr360 channels)\n";
        return 1;
    }
    BackendAnswer<ContentDtoList> contentList = FetchContentList(*service, channelId, url);
    if (!contentList.list) {
        std::cerr << "vr360: " << contentList.error << "\n";
        return 1;
    }
    const ContentDtoList& list = *contentList.list;
    if (json) {
        PrintRecordsJson(list, std::cout);
        return 0;
    }
    if (list.empty()) {
        std::cout << "no contents in channel " << channelId << "\n";
        return 0;
    }
    std::vector<std::vector<std::string>> rows{{"ID", "ORDER", "TYPE", "TITLE", "AUTHOR", "CONTAINER"}};
    for (const auto& c : list)
        rows.push_back({Text(c->ContentID()), Text(c->DispOrder()), Text(c->PlayType()), Text(c->Title()),
                        Text(c->Author()), Text(c->Container())});
    PrintTable(std::cout, rows);
    return 0;
}

}  // namespace vr360
