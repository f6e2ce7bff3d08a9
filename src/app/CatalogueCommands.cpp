#include "app/CatalogueCommands.h"

#include <charconv>
#include <chrono>
#include <iostream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/PrintableText.h"
#include "service/CatalogueManager.h"

namespace vr360 {
namespace {

constexpr auto kReplyWait = std::chrono::seconds(60);

int Usage() {
    std::cerr << "usage: vr360 channels [--json] [--backend URL] [--app-key KEY]\n"
                 "       vr360 contents CHANNEL_ID [--json] [--backend URL] [--app-key KEY]\n";
    return 2;
}

// Waits on the main thread until `done` reads true; false after kReplyWait.
template <typename Pred>
bool WaitFor(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A field as a table cell: control characters from the server (terminal escapes, carriage
// returns, line breaks) are shown escaped, never sent to the terminal.
std::string Text(const DtoField& field) { return field ? EscapeControlCharacters(*field) : std::string(); }

void PrintTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) widths[c] = header[c].size();
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    auto printRow = [&](const std::vector<std::string>& row) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        std::cout << line << "\n";
    };
    printRow(header);
    for (const auto& row : rows) printRow(row);
}

// The message for a list request that did not give a catalogue; empty when it did.
std::string FailureText(const CatalogueFailure& failure, const std::string& url) {
    using Kind = CatalogueFailure::Kind;
    switch (failure.FailureKind) {
        case Kind::None: return {};
        case Kind::Transport: return "cannot reach the backend at " + url + ": " + failure.Message;
        case Kind::HttpStatus:
            if (failure.StatusCode == 401 || failure.StatusCode == 403)
                return "the backend at " + url + " refused the application key (HTTP " +
                       std::to_string(failure.StatusCode) + ")";
            if (failure.StatusCode == 200) return "the backend at " + url + " sent an empty reply";
            return "the backend at " + url + " answered HTTP " + std::to_string(failure.StatusCode);
        case Kind::StatusError: return "the backend at " + url + " reported an error (" + failure.Message + ")";
        case Kind::BadReply: return "the backend at " + url + " sent a reply that is not a catalogue: " + failure.Message;
    }
    return "unknown failure";
}

// Appends a record's field as `"name": "text"`, its text escaped as the JSON library writes it.
void AppendField(std::string& out, bool& first, const char* name, const DtoField& value) {
    if (!value) return;
    out += first ? "\n    \"" : ",\n    \"";
    out += name;
    out += "\": ";
    out += nlohmann::json(*value).dump();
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
const std::set<std::string> kIgnoredAlone = {"--offline", "--offscreen", "--fixed-step"};

}  // namespace

int RunCatalogueCommand(const std::vector<std::string>& args) {
    BackendConfigResult settings = ResolveBackendConfig(args);
    std::vector<std::string> words;
    bool json = false;
    for (std::size_t i = 0; i < settings.RemainingArgs.size(); ++i) {
        const std::string& arg = settings.RemainingArgs[i];
        if (arg == "--json") {
            json = true;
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
    if (!settings.Config) {
        std::cerr << "vr360: " << settings.Error << "\n";
        return 2;
    }
    const std::string url = settings.Config->AppURL;
    // No frame loop runs here, so replies are delivered on the HTTP thread; an engine still owns
    // the HTTP backend and the job runner that the requests use.
    Engine engine;
    auto service = CatalogueManager::GetInstance(*settings.Config, InlineDelivery());

    if (channels) {
        // The callback runs on the HTTP thread; the flag's acquire read below publishes `result`.
        auto result = std::make_shared<std::optional<ChannelDtoList>>();
        std::weak_ptr<std::optional<ChannelDtoList>> target = result;
        RequestHandle request = service->getChannelList([target](std::optional<ChannelDtoList> list) {
            if (auto r = target.lock()) *r = std::move(list);
        });
        if (!WaitFor([&] { return service->IsChannelListComplete(); })) {
            std::cerr << "vr360: no answer from the backend at " << url << "\n";
            return 1;
        }
        if (std::string error = FailureText(service->LastChannelListFailure(), url); !error.empty()) {
            std::cerr << "vr360: " << EscapeControlCharacters(error) << "\n";
            return 1;
        }
        const ChannelDtoList& list = result->value();
        if (json) {
            PrintRecordsJson(list, std::cout);
            return 0;
        }
        std::vector<std::vector<std::string>> rows;
        for (const auto& c : list) rows.push_back({Text(c->ChannelID()), Text(c->DispOrder()), Text(c->Title()), Text(c->Summary())});
        if (rows.empty()) {
            std::cout << "no channels\n";
        } else {
            PrintTable({"ID", "ORDER", "TITLE", "SUMMARY"}, rows);
        }
        return 0;
    }

    auto result = std::make_shared<std::optional<ContentDtoList>>();
    std::weak_ptr<std::optional<ContentDtoList>> target = result;
    RequestHandle request = service->getContentList(channelId, [target](std::optional<ContentDtoList> list) {
        if (auto r = target.lock()) *r = std::move(list);
    });
    if (!WaitFor([&] { return service->IsContentListComplete(); })) {
        std::cerr << "vr360: no answer from the backend at " << url << "\n";
        return 1;
    }
    if (std::string error = FailureText(service->LastContentListFailure(), url); !error.empty()) {
        std::cerr << "vr360: " << EscapeControlCharacters(error) << "\n";
        return 1;
    }
    const ContentDtoList& list = result->value();
    if (json) {
        PrintRecordsJson(list, std::cout);
        return 0;
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : list)
        rows.push_back({Text(c->ContentID()), Text(c->DispOrder()), Text(c->PlayType()), Text(c->Title()),
                        Text(c->Author()), Text(c->Container())});
    if (rows.empty()) {
        std::cout << "no contents in channel " << channelId << "\n";
    } else {
        PrintTable({"ID", "ORDER", "TYPE", "TITLE", "AUTHOR", "CONTAINER"}, rows);
    }
    return 0;
}

}  // namespace vr360
