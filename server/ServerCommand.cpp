/*
 * Picks a subcommand from the first argument, turns its options into an options struct and makes
 * the call that does the work. demo-content and nginx-config have their own functions here, check
 * is handed on, and serve is carried out by RunServerCommand itself. For serve, the whole command
 * line is parsed first; then the directory, the application key and the token secret are settled,
 * the stop signals are blocked, and only then is the server built and started. The main thread
 * waits for a signal and stops the server. Errors and warnings go to stderr, so stdout carries
 * results alone.
 */
#include "server/ServerCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

#include "server/Catalogue.h"
#include "server/CatalogueServer.h"
#include "server/NginxConfig.h"
#include "server/OthersCanRead.h"
#include "server/TrustedProxies.h"
#include "server/WebAppFiles.h"
#include "server/check/CheckCommand.h"
#include "server/demo/DemoContent.h"
#include "engine/Log.h"
#include "engine/PrintableText.h"
#include "engine/Version.h"

namespace vr360::server {
namespace {

constexpr const char* kUsage =
    "usage: vr360-server serve DIR [--port N] [--bind ADDR] [--app-key KEY | --app-key-file FILE]\n"
    "                         [--token-secret TEXT | --token-secret-file FILE] [--trusted-proxy ADDR ...]\n"
    "                         [--max-token-seconds N] [--head-timeout-seconds N]\n"
    "                         [--tls-cert FILE --tls-key FILE] [--web-app WEBDIR]\n"
    "       vr360-server nginx-config DIR [--api HOST:PORT ...] [--listen ADDR:PORT]\n"
    "                         [--tls-cert FILE --tls-key FILE] [--web-app WEBDIR]\n"
    "       vr360-server demo-content DIR [--small]\n"
    "       vr360-server check DIR\n"
    "       vr360-server --help | --version\n";

int Usage() {
    std::cerr << kUsage;
    return 2;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Only the end is trimmed; leading blanks stay part of the text. For text of nothing but blanks
// the search gives npos, and everything is erased from 0.
std::string Trimmed(std::string text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

int RunDemoContent(const std::vector<std::string>& args) {
    demo::DemoContentOptions options;
    // The environment sets the starting size, and --small below overrides it.
    options.size = demo::DemoSizeFromEnvironment();
    std::string dir;
    // args[0] is the subcommand's own name, so the options start at 1.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--small") {
            options.size = demo::DemoSize::Small;
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::cerr << "vr360-server: unknown option " << args[i] << "\n";
            return Usage();
        } else if (dir.empty()) {
            dir = args[i];
        } else {
            return Usage();
        }
    }
    if (dir.empty()) return Usage();
    const demo::DemoContentResult result = demo::EnsureDemoContent(dir, options);
    if (!result.ok) {
        std::cerr << "vr360-server: cannot make the demo catalogue: " << result.error << "\n";
        return 1;
    }
    std::cout << (result.reused ? "demo catalogue already in " : "demo catalogue written to ") << dir << "\n";
    return 0;
}

// The first line of the key file `path`, trimmed; none with the reason in `why`.
std::optional<std::string> ReadKeyFile(const std::string& path, std::string& why) {
    constexpr std::size_t kMostBytes = 64 * 1024;
    // O_NONBLOCK: a FIFO put in the file's place must not hold the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // info starts zeroed, so after a failed fstat its mode is no directory and the reason
        // reads "not a regular file".
        why = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMostBytes), '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    // Kept before close, which may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        why = std::strerror(readError);
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(n));
    // Without a line feed find gives npos, and substr takes the whole text.
    std::string key = Trimmed(text.substr(0, text.find('\n')));
    if (key.empty()) {
        why = "it is empty";
        return std::nullopt;
    }
    return key;
}

// Reads the token secret from `path` into `secret`; false with a message on stderr (which
// names the file, never its content).
bool ReadTokenSecretFile(const std::string& path, std::string& secret) {
    // Unlike ReadKeyFile, a file over the limit is refused rather than cut, because the whole text
    // is the secret and not just its first line. Blanks at its ends are kept too; only line breaks
    // at the end are dropped.
    constexpr std::uintmax_t kMostBytes = 64 * 1024;
    struct stat info {};
    // O_NONBLOCK: a FIFO put in the file's place must not hold the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The order matters: fstat runs only on an open descriptor, and mode and size are looked at
    // only once fstat has filled them.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > kMostBytes) {
        if (fd >= 0) ::close(fd);
        std::cerr << "vr360-server: cannot read the token secret from " << path
                  << " (a regular file of at most 64 KB is needed)\n";
        return false;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    // One read may give fewer bytes than asked, so got marks where the next one writes. If the
    // file shrank since fstat, a read of 0 ends the loop, and the resize below removes the unused
    // zero bytes.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) {
        std::cerr << "vr360-server: the token secret file " << path << " is empty\n";
        return false;
    }
    // Replicas share the file, so a deployment may mount it readable by a group on purpose:
    // a warning, not a refusal.
    if ((info.st_mode & 077) != 0)
        std::cerr << "vr360-server: warning: other users can read the token secret file " << path
                  << " (chmod 600 it)\n";
    // Assigned last, so a false return leaves the caller's secret as it was.
    secret = std::move(text);
    return true;
}

// One line for the catalogue's files that nginx's workers (another user) cannot read: they would
// be answered with 403. Nothing is said about a catalogue that does not load (serve and check
// say why).
void WarnAboutFilesNginxCannotRead(const std::filesystem::path& dir) {
    Log::SetEcho(false);
    CatalogueStore store(dir);
    const bool loaded = store.Load();
    // Echo is turned on again before the test of loaded, so a catalogue that fails to load does
    // not leave it off for later messages.
    Log::SetEcho(true);
    if (!loaded) return;
    const auto catalogue = store.Current();
    // A set, so a file that is listed openly, in a container and under a playlist's folder is
    // checked and counted once. All names are relative to dir.
    std::set<std::string> files = catalogue->OpenFiles;
    for (const auto& [container, paths] : catalogue->BlobFiles) files.insert(paths.begin(), paths.end());
    // A streamed playlist's renditions and segments, which nginx serves from its folder.
    for (const std::string& folder : catalogue->PlaylistFolders) {
        std::error_code ec;
        // The error_code forms keep a missing or unreadable folder from throwing: ec is set and
        // the walk of that folder ends, while the other folders are still visited.
        for (auto it = std::filesystem::recursive_directory_iterator(dir / folder, ec); !ec && it != decltype(it)(); it.increment(ec))
            if (it->is_regular_file(ec)) files.insert(std::filesystem::relative(it->path(), dir, ec).string());
    }
    std::vector<std::string> unreadable;
    for (const std::string& file : files) {
        const std::string why = WhyOthersCannotRead(dir / file);
        // The usual reason is already told by the warning's text, so only a different one is added
        // in parentheses after the name.
        if (!why.empty()) unreadable.push_back(why == kCannotReadIt ? file : file + " (" + why + ")");
    }
    if (unreadable.empty()) return;
    constexpr std::size_t kNamed = 5;
    std::string names;
    for (std::size_t i = 0; i < unreadable.size() && i < kNamed; ++i) names += (i ? ", " : "") + unreadable[i];
    // With 7 unreadable files, 5 are named and " and 2 more" follows.
    if (unreadable.size() > kNamed) names += " and " + std::to_string(unreadable.size() - kNamed) + " more";
    std::cerr << "vr360-server: warning: other users cannot read " << unreadable.size() << " of the catalogue's "
              << files.size() << " files, which nginx (its workers run as another user) answers with 403: "
              << EscapeControlCharacters(names) << " (chmod o+r the files, o+x their directories)\n";
}

int RunNginxConfig(const std::vector<std::string>& args) {
    NginxConfigOptions options;
    options.Listen = "127.0.0.1:8080";
    std::string dir;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A reference to the element, not to the index: after ++i below, arg still names the
        // option while args[i] is its value.
        const std::string& arg = args[i];
        // An option in last place has no value and fails this test and the next one; it then
        // reaches the branch for a leading dash, whose message covers a missing value.
        if ((arg == "--api" || arg == "--listen") && i + 1 < args.size()) {
            // --api collects one server for each use, while a repeated --listen replaces the
            // address before it.
            if (arg == "--api") options.ApiServers.push_back(args[++i]);
            else options.Listen = args[++i];
        } else if ((arg == "--tls-cert" || arg == "--tls-key" || arg == "--web-app") && i + 1 < args.size()) {
            // nginx reads them from its own directory: absolute paths of what exists now.
            std::error_code ec;
            const auto path = std::filesystem::canonical(args[++i], ec);
            const bool wantDirectory = arg == "--web-app";
            if (ec || (wantDirectory ? !std::filesystem::is_directory(path, ec)
                                     : !std::filesystem::is_regular_file(path, ec))) {
                std::cerr << "vr360-server: " << arg << " needs an existing " << (wantDirectory ? "directory" : "file")
                          << ": " << args[i] << "\n";
                return 1;
            }
            (arg == "--tls-cert" ? options.TlsCertificateFile
                                 : arg == "--tls-key" ? options.TlsKeyFile : options.WebAppDirectory) = path.string();
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "vr360-server: unknown option or missing value: " << arg << "\n";
            return Usage();
        } else if (dir.empty()) {
            dir = arg;
        } else {
            return Usage();
        }
    }
    if (dir.empty()) return Usage();
    // Filled in only after parsing, so a given --api replaces the default instead of joining it.
    if (options.ApiServers.empty()) options.ApiServers.push_back("127.0.0.1:8081");
    std::error_code ec;
    const auto canonical = std::filesystem::canonical(dir, ec);
    if (ec || !std::filesystem::is_directory(canonical, ec)) {
        std::cerr << "vr360-server: not a directory: " << dir << "\n";
        return 1;
    }
    // The canonical path is absolute, so the printed configuration does not depend on the
    // directory this command was run from.
    options.Directory = canonical.string();
    std::string error;
    const auto text = WriteNginxConfig(options, error);
    if (!text) {
        std::cerr << "vr360-server: " << error << "\n";
        return 2;
    }
    // Neither a missing catalogue nor unreadable files stop the command: both are warnings on
    // stderr, and the configuration is still printed.
    if (!std::filesystem::exists(canonical / "catalogue.json", ec))
        std::cerr << "vr360-server: warning: " << canonical.string() << " has no catalogue.json yet\n";
    else
        WarnAboutFilesNginxCannotRead(canonical);
    std::cout << *text << std::flush;
    // The flush above forces the text out first, so a failed write, such as to a full disk, shows
    // in the stream's state and gives exit code 1.
    return std::cout ? 0 : 1;
}

}  // namespace

int RunServerCommand(const std::vector<std::string>& args) {
    // Help is recognised as the first argument, or as the second of exactly two, as in "serve
    // --help". This stands before the dispatch, so it holds for each subcommand.
    if ((!args.empty() && IsHelp(args[0])) || (args.size() == 2 && IsHelp(args[1]))) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "vr360-server " << Version() << "\n";
        return 0;
    }
    if (!args.empty() && args[0] == "demo-content") return RunDemoContent(args);
    if (!args.empty() && args[0] == "nginx-config") return RunNginxConfig(args);
    // check gets its arguments without the subcommand's name, whereas the two functions above get
    // all of them and start at index 1.
    if (!args.empty() && args[0] == "check") return check::RunCheckCommand({args.begin() + 1, args.end()});
    if (args.empty() || args[0] != "serve") return Usage();
    CatalogueServerOptions options;
    options.CheckOnLoad = true;
    std::string keyFile;
    std::string secretFile;
    bool haveDir = false;
    bool webAppGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it again as an option. In "--port --bind" the text "--bind" becomes the port and is
        // refused as no number.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string port;
        if (arg == "--port") {
            if (!value(port)) return Usage();
            char* end = nullptr;
            const long n = std::strtol(port.c_str(), &end, 10);
            // strtol reads empty text as 0 with end at the terminator, hence the separate test.
            // Junk leaves end on a character, as in "80x", and a number too big for a long is
            // clamped to its limit, which is still over 65535. Port 0 is accepted.
            if (port.empty() || *end != '\0' || n < 0 || n > 65535) {
                std::cerr << "vr360-server: --port needs a number from 0 to 65535\n";
                return 2;
            }
            options.Port = static_cast<int>(n);
        } else if (arg == "--bind") {
            if (!value(options.BindAddress)) return Usage();
        } else if (arg == "--app-key") {
            if (!value(options.AppKey)) return Usage();
        } else if (arg == "--app-key-file") {
            if (!value(keyFile)) return Usage();
        } else if (arg == "--max-token-seconds" || arg == "--head-timeout-seconds") {
            std::string text;
            if (!value(text)) return Usage();
            char* end = nullptr;
            const long long n = std::strtoll(text.c_str(), &end, 10);
            // 100 years are 3153600000 seconds; even times 1000, as GrantedTokenMs multiplies its
            // maximum, that fits easily in 64 bits. The 3600 for the head timeout makes the cast
            // to int below lossless.
            const long long most = arg == "--max-token-seconds" ? 100LL * 365 * 86400 : 3600;
            if (text.empty() || *end != '\0' || n < 1 || n > most) {
                std::cerr << "vr360-server: " << arg << " needs a number from 1 to " << most << "\n";
                return 2;
            }
            if (arg == "--max-token-seconds") options.MaxTokenSeconds = n;
            else options.HeadTimeoutSeconds = static_cast<int>(n);
        } else if (arg == "--web-app") {
            if (!value(options.WebAppDirectory) || options.WebAppDirectory.empty()) return Usage();
            webAppGiven = true;
        } else if (arg == "--tls-cert") {
            if (!value(options.TlsCertificateFile)) return Usage();
        } else if (arg == "--tls-key") {
            if (!value(options.TlsKeyFile)) return Usage();
        } else if (arg == "--token-secret") {
            if (!value(options.TokenSecret)) return Usage();
        } else if (arg == "--token-secret-file") {
            if (!value(secretFile)) return Usage();
        } else if (arg == "--trusted-proxy") {
            std::string address;
            if (!value(address)) return Usage();
            // The canonical form serves only as a test here; the address is stored as it was
            // typed.
            if (!CanonicalAddress(address)) {
                std::cerr << "vr360-server: --trusted-proxy needs an IP address: " << address << "\n";
                return 2;
            }
            options.TrustedProxies.push_back(address);
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "vr360-server: unknown option " << arg << "\n";
            return Usage();
        } else if (!haveDir) {
            // A flag of its own records that DIR was given, so an empty argument takes the place
            // of DIR too and then fails the directory test below.
            options.Directory = arg;
            haveDir = true;
        } else {
            return Usage();
        }
    }
    if (!haveDir) return Usage();
    // The directory first: without it nothing else matters.
    std::error_code ec;
    if (!std::filesystem::is_directory(options.Directory, ec)) {
        std::cerr << "vr360-server: not a directory: " << options.Directory << "\n";
        return 1;
    }
    if (!std::filesystem::exists(std::filesystem::path(options.Directory) / "catalogue.json", ec)) {
        std::cerr << "vr360-server: no catalogue.json in " << options.Directory << " (`vr360-server demo-content "
                  << options.Directory << "` writes a demo catalogue there)\n";
        return 1;
    }
    // The order is --app-key, then the file, then the environment. With --app-key the file is not
    // even opened, and a file that cannot be read ends the start rather than falling through to
    // the environment.
    if (options.AppKey.empty() && !keyFile.empty()) {
        std::string why;
        const std::optional<std::string> key = ReadKeyFile(keyFile, why);
        if (!key) {
            std::cerr << "vr360-server: cannot read the application key from " << keyFile << ": " << why << "\n";
            return 1;
        }
        options.AppKey = *key;
    }
    if (options.AppKey.empty())
        if (const char* env = std::getenv("VR360_APP_KEY")) options.AppKey = env;
    if (options.AppKey.empty()) {
        std::cerr << "vr360-server: no application key: pass --app-key KEY or --app-key-file FILE, "
                     "or set VR360_APP_KEY\n";
        return 1;
    }
    if (!secretFile.empty()) {
        // Stricter than for the application key, where the direct option simply wins. An empty
        // --token-secret counts as not given.
        if (!options.TokenSecret.empty()) {
            std::cerr << "vr360-server: pass --token-secret or --token-secret-file, not both\n";
            return 2;
        }
        if (!ReadTokenSecretFile(secretFile, options.TokenSecret)) return 1;
    }
    // The last source for the secret. Unlike a missing application key, a secret still empty after
    // this does not end the start here.
    if (options.TokenSecret.empty())
        if (const char* env = std::getenv("VR360_TOKEN_SECRET")) options.TokenSecret = env;
    // Without --web-app, the installed (or built) browser app when there is one; a directory
    // given and missing stops the start.
    if (!webAppGiven)
        if (const auto web = DefaultWebAppDirectory()) options.WebAppDirectory = web->string();

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any server thread starts,
    // so none of those threads receives them.
    sigset_t signals;
    // A sigset_t has no defined content until it is emptied, so this must come before the
    // additions.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    CatalogueServer server(options);
    // Start must succeed before the line on stdout is printed, so whoever waits for that line does
    // not see it for a server that failed.
    if (!server.Start()) {
        std::cerr << "vr360-server: " << server.Error() << "\n";
        return 1;
    }
    // endl flushes, so a program reading this line through a pipe gets it at once and not when the
    // process ends.
    std::cout << "listening on " << server.BaseUrl() << std::endl;
    int received = 0;
    // Waits for the same set that was blocked above. Unblocked, either signal would by default end
    // the process at once, and Stop would not run.
    sigwait(&signals, &received);
    Log::Info("vr360-server: stopping");
    server.Stop();
    return 0;
}

}  // namespace vr360::server
