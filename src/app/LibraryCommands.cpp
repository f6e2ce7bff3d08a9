/*
 * Runs the install, installed and remove subcommands from a terminal and turns their outcome into
 * messages and an exit code. RunLibraryCommand sorts the arguments into words and flags, sweeps
 * the staging leftovers and then calls one of the three. Install looks the content up at the
 * backend, in one channel or in all, then polls an Installer to its end while drawing progress. A
 * signal only sets gInterrupted, which the fetches and the polling loop read, so cancelling
 * happens in ordinary code and not in the handler.
 */
#include "app/LibraryCommands.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "app/BackendQueries.h"
#include "app/ProgressDisplay.h"
#include "app/TextTable.h"
#include "catalogue/ContentLibrary.h"
#include "catalogue/InstallStaging.h"
#include "catalogue/Installer.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/PrintableText.h"
#include "engine/storage/SafeName.h"
#include "service/CatalogueManager.h"
#include "service/ChannelId.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;

// The service answers a failed token request with silence; past its own 60 s limit there is
// nothing more to wait for.
constexpr auto kTokenWait = std::chrono::seconds(65);
// Bounds how late the loop notices a Ctrl-C or a change of phase.
constexpr auto kPollPeriod = std::chrono::milliseconds(20);
// 128 plus 2, the number of SIGINT, as shells report a program that Ctrl-C ended; a cancel by
// SIGTERM gives the same code.
constexpr int kCancelledExit = 130;

std::atomic<bool> gInterrupted{false};

// Setting an atomic flag is all that is done here, since little else may be called from a signal
// handler.
void OnInterrupt(int) { gInterrupted.store(true); }

// Ctrl-C (and SIGTERM) ask the install to stop while this is alive; a second Ctrl-C ends the
// program at once (SA_RESETHAND), as users expect of a stuck tool.
class InterruptGuard {
public:
    // The flag is cleared before the handlers go in, so an earlier interrupt does not cancel this
    // install. SA_RESETHAND works per signal: after one Ctrl-C, a first SIGTERM still only sets
    // the flag.
    InterruptGuard() {
        gInterrupted.store(false);
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &mOldInt);
        sigaction(SIGTERM, &action, &mOldTerm);
    }
    // Puts back the handlers found at the start, whichever return ends the install.
    ~InterruptGuard() {
        sigaction(SIGINT, &mOldInt, nullptr);
        sigaction(SIGTERM, &mOldTerm, nullptr);
    }

private:
    struct sigaction mOldInt {};
    struct sigaction mOldTerm {};
};

// Returns the usage exit code, so a caller can print and leave with `return Usage()`.
int Usage() {
    std::cerr << "usage: vr360 install CONTENT_ID [--channel ID] [--backend URL] [--app-key KEY]\n"
                 "       vr360 installed\n"
                 "       vr360 remove CONTENT_ID\n";
    return 2;
}

fs::path ContentsDir() { return fs::path(Constants::DOWNLOAD_PATH()) / Constants::CONTENTS_DIR; }

// A field the backend left out reads as an empty string, so callers need not test for it.
std::string Text(const DtoField& field) { return field ? *field : std::string(); }

// Where a content was looked for and what came of it.
struct Lookup {
    ContentDtoPtr content;
    std::string error;  // set when the backend failed
};

bool Interrupted() { return gInterrupted.load(); }

// Three outcomes: content set when found, error set when the list could not be had, and both empty
// when the list came without this id. Passing Interrupted lets the fetch see a Ctrl-C while it
// waits.
Lookup FindInChannel(CatalogueManager& service, std::int32_t channelId, const std::string& contentId, const std::string& url) {
    Lookup lookup;
    BackendAnswer<ContentDtoList> answer = FetchContentList(service, channelId, url, Interrupted);
    if (!answer.list) {
        lookup.error = answer.error;
        return lookup;
    }
    for (const ContentDtoPtr& content : *answer.list) {
        if (content && Text(content->ContentID()) == contentId) {
            lookup.content = content;
            break;
        }
    }
    return lookup;
}

// Asks for the channel list and then for one content list after another, in the backend's order;
// the first channel that has the id wins. With the id in the second of five channels, three
// requests are made.
Lookup FindEverywhere(CatalogueManager& service, const std::string& contentId, const std::string& url) {
    Lookup lookup;
    BackendAnswer<ChannelDtoList> answer = FetchChannelList(service, url, Interrupted);
    if (!answer.list) {
        lookup.error = answer.error;
        return lookup;
    }
    for (const ChannelDtoPtr& channel : *answer.list) {
        const std::optional<std::int32_t> id = channel ? ParseChannelId(Text(channel->ChannelID())) : std::nullopt;
        if (!id) continue;  // no content request can be formed for it
        Lookup inChannel = FindInChannel(service, *id, contentId, url);
        // A failed channel ends the search too: going on could end in "there is no content"
        // although the content may be in the channel that did not answer.
        if (inChannel.content || !inChannel.error.empty()) return inChannel;
    }
    return lookup;
}

int Install(const std::vector<std::string>& words, const std::optional<std::string>& channel,
            const BackendConfigResult& settings, bool offline) {
    if (words.size() != 2) return Usage();
    const std::string& contentId = words[1];
    // The id becomes a directory name under the contents directory, so it has to pass as a single
    // path component before a path is built from it.
    if (auto rule = SafeName::CheckComponent(contentId)) {
        std::cerr << "vr360: the content id " << SafeName::Quote(contentId) << " cannot be installed (" << *rule << ")\n";
        return 2;
    }
    std::optional<std::int32_t> channelId;
    if (channel) {
        channelId = ParseChannelId(*channel);
        if (!channelId) {
            std::cerr << "vr360: --channel must be a 32-bit integer, not \"" << *channel << "\"\n";
            return 2;
        }
    }
    const fs::path contentsDir = ContentsDir();
    std::error_code ec;
    // symlink_status does not follow links, so a link to a directory does not count as an
    // installed content. A path that does not exist is simply no directory here; with `ec` nothing
    // is thrown.
    if (fs::is_directory(fs::symlink_status(contentsDir / contentId, ec))) {
        std::cout << contentId << " is already installed in " << EscapeControlCharacters((contentsDir / contentId).string()) << "\n";
        return 0;
    }
    // Tested after the check above, so a content that is already installed gives 0 even offline or
    // with bad backend settings.
    if (offline) {
        std::cerr << "vr360: " << OfflineText("install") << "\n";
        return 1;
    }
    if (!settings.Config) {
        std::cerr << "vr360: " << settings.Error << "\n";
        return 2;
    }

    // Made before the first request, so that both the lookup and the install can be interrupted.
    InterruptGuard interrupts;
    const std::string url = settings.Config->AppURL;
    // No frame loop runs here, so replies are delivered on the HTTP thread.
    auto service = CatalogueManager::GetInstance(*settings.Config, InlineDelivery());
    Lookup lookup = channelId ? FindInChannel(*service, *channelId, contentId, url) : FindEverywhere(*service, contentId, url);
    // Asked before the lookup's results: a fetch cut short by Ctrl-C may look like a backend error
    // or like an unknown content.
    if (gInterrupted.load()) {
        std::cerr << "vr360: cancelled; nothing was installed\n";
        return kCancelledExit;
    }
    if (!lookup.error.empty()) {
        std::cerr << "vr360: " << lookup.error << "\n";
        return 1;
    }
    if (!lookup.content) {
        std::cerr << "vr360: there is no content " << SafeName::Quote(contentId)
                  << (channelId ? " in channel " + std::to_string(*channelId) : std::string(" in any channel")) << "\n";
        return 1;
    }
    // Refers into `lookup`, which stays alive to the end of this function.
    const ContentDto& content = *lookup.content;

    InstallerOptions options;
    options.ContentsDir = contentsDir;
    options.Service = service;
    options.TokenWait = kTokenWait;
    std::unique_ptr<Installer> installer = Installer::Start(content, options);
    const std::string title = EscapeControlCharacters(Text(content.Title()));
    std::cerr << "installing " << contentId << (title.empty() ? std::string() : " (" + title + ")") << "\n";

    ProgressDisplay progress(stderr, ::isatty(STDERR_FILENO) == 1);
    InstallPhase shown = installer->Phase();
    // Poll returns true once the install has ended in whatever way. After a cancel the loop
    // therefore keeps turning until the installer has wound up, and only then is the outcome read.
    while (!installer->Poll()) {
        // The flag stays set after the signal; IsCancelRequested keeps the note and the cancel to
        // one time.
        if (gInterrupted.load() && !installer->IsCancelRequested()) {
            progress.Note("cancelling...");
            installer->Cancel();
        }
        // Read once a turn, so the progress and the notes below agree on it even if the installer
        // moves on meanwhile; `shown` is the phase of the turn before.
        const InstallPhase phase = installer->Phase();
        // Also once when the download has just ended, so its last reading is shown.
        if (phase == InstallPhase::Downloading || shown == InstallPhase::Downloading) {
            progress.Update(installer->ReceivedBytes(), installer->ExpectedBytes());
        }
        if (phase != shown) {
            shown = phase;
            if (phase == InstallPhase::Extracting || phase == InstallPhase::Finishing) progress.Note(std::string(InstallPhaseName(phase)) + "...");
        }
        std::this_thread::sleep_for(kPollPeriod);
    }
    // Ends the progress display before the result is printed.
    progress.Finish();
    // The installer's own phase decides, not the flag: a Ctrl-C that came too late to stop it
    // still reports an installed content and 0.
    switch (installer->Phase()) {
        case InstallPhase::Installed: {
            // The two sizes as `vr360 installed` lists them, from the same record and count.
            InstalledContent installed;
            for (InstalledContent& listed : ContentLibrary::List(contentsDir))
                if (listed.ContentId == contentId) installed = std::move(listed);
            // When the record has no package size, the bytes received in this run stand in for it.
            const std::uint64_t download = installed.PackageBytes.value_or(installer->ReceivedBytes());
            std::cout << "installed " << contentId << " in " << EscapeControlCharacters(installer->Paths()->ContentDir.string()) << " (a "
                      << ProgressDisplay::FormatBytes(static_cast<double>(download)) << " download, "
                      << ProgressDisplay::FormatBytes(static_cast<double>(installed.DiskBytes)) << " on disk)\n";
            return 0;
        }
        case InstallPhase::Cancelled:
            std::cerr << "vr360: the install of " << contentId << " was cancelled; nothing was installed\n";
            return kCancelledExit;
        default:
            std::cerr << "vr360: cannot install " << contentId << ": " << EscapeControlCharacters(installer->Error()) << "\n";
            return 1;
    }
}

int Installed(const std::vector<std::string>& words) {
    if (words.size() != 1) return Usage();
    const std::vector<InstalledContent> list = ContentLibrary::List(ContentsDir());
    if (list.empty()) {
        std::cout << "no installed contents\n";
        return 0;
    }
    // DOWNLOAD: the package's size; ON DISK: all the content takes, the package and what a zip
    // gave, in whole blocks (ContentLibrary). Titles come from the catalogue: shown escaped.
    std::vector<std::vector<std::string>> rows{{"ID", "TITLE", "TYPE", "DOWNLOAD", "ON DISK"}};
    for (const InstalledContent& c : list) {
        // A dash fills the cell when the record lacks a title, type or package size, so every row
        // keeps its five columns.
        rows.push_back({EscapeControlCharacters(c.ContentId), c.Title.empty() ? "-" : EscapeControlCharacters(c.Title),
                        c.PlayType.empty() ? "-" : EscapeControlCharacters(c.PlayType),
                        c.PackageBytes ? ProgressDisplay::FormatBytes(static_cast<double>(*c.PackageBytes)) : "-",
                        ProgressDisplay::FormatBytes(static_cast<double>(c.DiskBytes))});
    }
    PrintTable(std::cout, rows);
    return 0;
}

int Remove(const std::vector<std::string>& words) {
    if (words.size() != 2) return Usage();
    const std::string& contentId = words[1];
    // The same check as for install, made before the id is handed on as something to delete.
    if (auto rule = SafeName::CheckComponent(contentId)) {
        std::cerr << "vr360: the content id " << SafeName::Quote(contentId) << " is not a content (" << *rule << ")\n";
        return 2;
    }
    std::string error;
    // An id that is not installed is an error with exit code 1, so removing the same content twice
    // succeeds only the first time.
    switch (ContentLibrary::Remove(ContentsDir(), contentId, error)) {
        case ContentLibrary::RemoveResult::Removed: std::cout << "removed " << contentId << "\n"; return 0;
        case ContentLibrary::RemoveResult::NotInstalled:
            std::cerr << "vr360: " << contentId << " is not installed\n";
            return 1;
        case ContentLibrary::RemoveResult::Failed:
            std::cerr << "vr360: cannot remove " << contentId << ": " << EscapeControlCharacters(error) << "\n";
            return 1;
    }
    return 1;
}

// Flags of the app's common command line that mean nothing here; their values are skipped.
const std::set<std::string> kIgnoredWithValue = {"--data-dir", "--frames", "--frame-times", "--script", "--window", "--viewer-profile"};
// These stand alone: the argument after them is read as usual.
const std::set<std::string> kIgnoredAlone = {"--offscreen", "--fixed-step", "--verbose"};

}  // namespace

int RunLibraryCommand(const std::vector<std::string>& args) {
    // Takes the backend flags out first; what it leaves in RemainingArgs is sorted below. A
    // settings error is not reported here, since only install needs a backend.
    BackendConfigResult settings = ResolveBackendConfig(args);
    std::vector<std::string> words;
    std::optional<std::string> channel;
    bool offline = false;
    for (std::size_t i = 0; i < settings.RemainingArgs.size(); ++i) {
        const std::string& arg = settings.RemainingArgs[i];
        if (arg == "--channel") {
            if (i + 1 >= settings.RemainingArgs.size()) {
                std::cerr << "vr360: --channel needs a channel id\n";
                return Usage();
            }
            // Takes the next argument whatever it looks like, so a negative id such as -5 works.
            channel = settings.RemainingArgs[++i];
        } else if (arg == "--offline") {
            offline = true;
        } else if (kIgnoredWithValue.count(arg)) {
            // Steps over the flag's value, which would otherwise count as a word: `--frames 100
            // installed` leaves just `installed`.
            ++i;
        } else if (kIgnoredAlone.count(arg)) {
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            // Reached by a dash followed by anything but a digit, such as `-x` or `--chanel`. `-5`
            // and a lone `-` go to the words instead, so a content id may be a negative number.
            std::cerr << "vr360: unknown option " << arg << "\n";
            return Usage();
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) return Usage();
    const std::string& command = words[0];
    // Only install looks into channels; elsewhere the flag is refused instead of being silently
    // dropped.
    if (channel && command != "install") return Usage();

    const fs::path contentsDir = ContentsDir();
    std::error_code ec;
    // Runs before the command, so that leftovers are gone when it reads or changes the directory.
    // Without a contents directory there is nothing to sweep.
    if (fs::is_directory(contentsDir, ec)) StagingDirectory::Sweep(contentsDir);

    if (command == "install") return Install(words, channel, settings, offline);
    if (command == "installed") return Installed(words);
    if (command == "remove") return Remove(words);
    return Usage();
}

}  // namespace vr360
