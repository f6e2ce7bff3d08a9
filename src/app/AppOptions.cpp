/*
 * Turns the words of the command line into an AppOptions record, or into one line of error text. A
 * single pass from left to right tests each word against the shared flags, and the first
 * subcommand word switches a state that decides where --open, --channel and unrecognised words go
 * from then on. Flags with a value consume the word after them, and numbers pass through helpers
 * that refuse trailing characters. Parsing stops at the first error with the options read so far
 * still in the result, so a caller has to look at the error text before using them.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <set>

namespace vr360 {

// The text is a string literal, so the pointer stays valid for the whole run and nobody frees it.
// The default window size is written out here by hand and has to change together with the initial
// values in AppOptions.
const char* AppUsage() {
    return "usage: vr360 [options]                 open the app at the menu\n"
           "       vr360 --open 'CONTENT_ID[?t=SECONDS&yaw=DEG&pitch=DEG&fov=DEG]' [--channel ID]\n"
           "                                        start on that content in that view\n"
           "       vr360 channels [--json]          list the catalogue's channels\n"
           "       vr360 contents CHANNEL_ID [--json]\n"
           "       vr360 install CONTENT_ID [--channel ID] | installed | remove CONTENT_ID\n"
           "\n"
           "options:\n"
           "  --demo               run against the embedded demo catalogue server\n"
           "  --backend URL        the catalogue backend (or VR360_BACKEND_URL, or config.json)\n"
           "  --app-key KEY        the application key (or VR360_APP_KEY, or config.json)\n"
           "  --data-dir DIR       where settings, thumbnails and installed contents live\n"
           "  --offline            report no internet connection; the commands that need the\n"
           "                       backend (channels, contents, install) say so and ask nothing\n"
           "  --offscreen          render without a display\n"
           "  --window WxH         window size in pixels (default 1280x720)\n"
           "  --viewer-profile FILE  the stereo viewer's profile to scan when asked\n"
           "  --fixed-step         advance time by 1/60 s per frame (deterministic runs)\n"
           "  --frames N           quit after N frames\n"
           "  --script FILE        drive the app with a script of commands\n"
           "  --report-script      print each script line as it starts\n"
           "  --frame-times FILE   write each frame's work time in ms, one line a frame\n"
           "  --verbose            show the log's information lines on the terminal too (the\n"
           "                       window's log is kept whole in vr360.log in the data directory)\n"
           "  --version            show the version\n"
           "  --help               show this text\n";
}

namespace {

// Accepts only a text that is a decimal integer from end to end. from_chars skips no leading space
// and takes no plus sign, and it reports empty or overflowing text through `ec`. For "12x" it
// stops at the x without an error, which is why the end pointer is compared too; `out` already
// holds 12 then, so callers must not use it after false.
bool ParseLong(const std::string& text, long long& out) {
    auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && at == text.data() + text.size();
}

// Splits at the first lowercase x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves
// "720x2" for the height and is refused. The outputs are written only after every check has
// passed, so a refused size leaves the caller's values alone.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    long long w = 0, h = 0;
    if (!ParseLong(text.substr(0, x), w) || !ParseLong(text.substr(x + 1), h)) return false;
    // Both limits are themselves allowed. The test runs on the wide integers, so the casts to int
    // below cannot lose anything.
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

ParseResult ParseAppOptions(const std::vector<std::string>& args) {
    static const std::set<std::string> kSubcommands = {"channels", "contents", "install", "installed", "remove"};
    ParseResult result;
    AppOptions& o = result.options;
    bool inSubcommand = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word as the flag's value and moves the loop's own index, so the loop does
        // not read that word again as an option. The word is taken whatever it looks like, even
        // with leading dashes. With no word left it records the error, and the caller must return
        // at once.
        auto value = [&](const char* flag) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                result.error = std::string("vr360: ") + flag + " needs a value (see --help)";
                return std::nullopt;
            }
            return args[++i];
        };

        // Only the first match counts: in `contents install` the second word becomes an argument
        // of the first. A flag's value never gets here, because value() has already consumed it,
        // so `--data-dir channels` names a directory and starts no subcommand.
        if (!inSubcommand && kSubcommands.count(arg)) {
            inSubcommand = true;
            o.subcommand.push_back(arg);
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--data-dir") {
            auto v = value("--data-dir");
            if (!v) return result;
            o.dataDir = *v;
        } else if (arg == "--backend") {
            auto v = value("--backend");
            if (!v) return result;
            o.backendUrl = *v;
        } else if (arg == "--app-key") {
            auto v = value("--app-key");
            if (!v) return result;
            o.appKey = *v;
        } else if (arg == "--script") {
            auto v = value("--script");
            if (!v) return result;
            o.scriptFile = *v;
        } else if (arg == "--frame-times") {
            auto v = value("--frame-times");
            if (!v) return result;
            o.frameTimesFile = *v;
        } else if (arg == "--frames") {
            auto v = value("--frames");
            if (!v) return result;
            long long n = 0;
            // The sign needs its own test because ParseLong accepts "-5". Zero passes.
            if (!ParseLong(*v, n) || n < 0) {
                result.error = "vr360: --frames takes a whole number of frames, not '" + *v + "'";
                return result;
            }
            o.frames = n;
        } else if (arg == "--viewer-profile") {
            auto v = value("--viewer-profile");
            if (!v) return result;
            o.viewerProfile = *v;
        } else if (arg == "--open" && !inSubcommand) {
            // Reached only before a subcommand; after one, the same word drops through to the
            // subcommand's own arguments.
            auto v = value("--open");
            if (!v) return result;
            ViewLinkParse parsed = ParseViewLink(*v);
            if (!parsed.link) {
                result.error = "vr360: --open: " + parsed.error;
                return result;
            }
            // The link is parsed and checked while the options are read, so a malformed one ends
            // the run's parsing here and a stored openLink always holds a value.
            o.openLink = std::move(parsed.link);
        } else if (arg == "--channel" && !inSubcommand) {
            // `install 12 --channel 3` does not come this way: all four words are kept in
            // `subcommand`, and openChannel stays empty.
            auto v = value("--channel");
            if (!v) return result;
            o.openChannel = *v;
        } else if (arg == "--window") {
            auto v = value("--window");
            if (!v) return result;
            // Writes straight into the options, which keep their defaults when the text is
            // refused.
            if (!ParseWindowSize(*v, o.windowWidth, o.windowHeight)) {
                result.error = "vr360: --window takes WIDTHxHEIGHT in pixels, not '" + *v + "'";
                return result;
            }
        } else if (arg == "--offline") {
            o.offline = true;
        } else if (arg == "--fixed-step") {
            o.fixedStep = true;
        } else if (arg == "--report-script") {
            o.reportScript = true;
        } else if (arg == "--demo") {
            o.demo = true;
        } else if (arg == "--offscreen") {
            o.offscreen = true;
        } else if (inSubcommand) {
            // The subcommand reads its own arguments and flags.
            o.subcommand.push_back(arg);
            continue;
        } else {
            // Without a subcommand nothing else can claim the word. A misspelt flag after a
            // subcommand is not caught here but passed on for the subcommand to judge.
            result.error = "vr360: unknown option '" + arg + "' (see --help)";
            return result;
        }
    }
    // Tested after the loop because the two flags may come in either order. `--channel 3 install
    // 12` also ends here: the flag came before the subcommand, so it was read as the partner of
    // --open.
    if (o.openChannel && !o.openLink) result.error = "vr360: --channel goes with --open (or install) (see --help)";
    return result;
}

}  // namespace vr360
