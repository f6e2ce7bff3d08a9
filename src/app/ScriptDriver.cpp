/*
 * Compiles script text into a list of step functions and runs them from a frame hook. LoadText
 * hands each line to the factory registered for its first word, so commands have to be registered
 * before the script is loaded. Advance then calls the current step every frame until it reports an
 * end, and moves on to the next within the same call. Steps keep their progress in their own
 * captured variables, so a script is loaded again to be run again. A failure in loading or running
 * is kept in mFailure, and mFinished stops further steps.
 */
#include "app/ScriptDriver.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/StdCompat.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TextHolder.h"

namespace vr360 {

SceneObject* ScriptContext::Resolve(const std::string& path, bool includeInactive) const {
    return engine.GetScene().Find(path, includeInactive);
}

std::string ScriptFailure::Describe() const {
    return "script line " + std::to_string(lineNumber) + ": `" + line + "`: " + why;
}

namespace {

using WallClock = std::chrono::steady_clock;

// The whole word has to be a number: "1.5s" is refused because parsing stops before the end. The
// isfinite test turns away "inf" and "nan", which from_chars accepts. `out` may already have been
// written when the result is false.
bool ParseSeconds(const std::string& text, double& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [at, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && at == end && std::isfinite(out) && out >= 0.0;
}

bool ParseCount(const std::string& text, long long& out) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [at, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && at == end && out >= 0;
}

// The text after the first `words` words of `line` (leading spaces dropped).
std::string RestAfterWords(const std::string& line, std::size_t words) {
    // Steps over words by the same quote rule as SplitWords, so both agree on where an argument
    // ends. For `expect text "A B" Hello there` and three words, the result is `Hello there`. An
    // unclosed quote uses up the line and leaves an empty rest.
    std::size_t at = 0;
    for (std::size_t i = 0; i < words; ++i) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return {};
        if (line[at] == '"') {
            at = line.find('"', at + 1);
            at = at == std::string::npos ? line.size() : at + 1;
        } else {
            at = line.find_first_of(" \t", at);
            if (at == std::string::npos) return {};
        }
    }
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return {};
    std::string rest = line.substr(at);
    // One enclosing pair of quotes is dropped, which lets a text begin or end with spaces. Quotes
    // inside the text stay.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
}

// The first component that holds text wins. An empty result can mean an empty text or no holder at
// all; HasText tells the two apart.
std::string TextOf(SceneObject& object) {
    for (const auto& component : object.Components()) {
        if (auto* holder = dynamic_cast<TextHolder*>(component.get())) return holder->GetText();
    }
    return {};
}

bool HasText(SceneObject& object) {
    for (const auto& component : object.Components()) {
        if (dynamic_cast<TextHolder*>(component.get())) return true;
    }
    return false;
}

}  // namespace

// A quote opens a quoted word only at the start of a word: `a"b c"` splits into `a"b` and `c"`. An
// empty pair of quotes gives an empty word, and an unclosed quote takes the rest of the line.
std::vector<std::string> ScriptDriver::SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string::npos) break;
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            words.push_back(line.substr(at + 1, (close == std::string::npos ? line.size() : close) - at - 1));
            at = close == std::string::npos ? line.size() : close + 1;
        } else {
            const std::size_t end = line.find_first_of(" \t\r", at);
            words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? line.size() : end;
        }
    }
    return words;
}

ScriptDriver::ScriptDriver(Engine& engine) : mEngine(engine) { RegisterBuiltins(); }

ScriptDriver::~ScriptDriver() { Detach(); }

// Registering a name again replaces its factory, so a name has one entry and a built-in can be
// overridden. Lines already loaded keep the steps the earlier factory built.
void ScriptDriver::Register(const std::string& command, ScriptCommandFactory factory) {
    for (auto& [name, existing] : mFactories) {
        if (name == command) {
            existing = std::move(factory);
            return;
        }
    }
    mFactories.emplace_back(command, std::move(factory));
}

bool ScriptDriver::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        // Line number 0 marks a failure of the file itself, as script lines count from 1.
        mFailure = ScriptFailure{0, file.string(), "cannot open the script file"};
        mFinished = true;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str());
}

bool ScriptDriver::LoadText(const std::string& text) {
    // Clears the outcome of an earlier script so the driver can be used again. The registered
    // commands, the observer and the frame hook stay.
    mLines.clear();
    mCurrent = 0;
    mCurrentBegun = false;
    mFinished = false;
    mQuit = false;
    mFailure.reset();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = raw;
        // A '#' outside double quotes starts a comment.
        bool quoted = false;
        // Quotes are tracked so that a text such as "room #2" keeps its '#'. After an unclosed
        // quote, a '#' no longer starts a comment.
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                line.erase(i);
                break;
            }
        }
        std::vector<std::string> words = SplitWords(line);
        if (words.empty()) continue;
        // Whole-text arguments keep their spaces.
        if (words.size() >= 2 && words[0] == "expect" && words[1] == "log") {
            // Taken from the line again because the split words have lost their spacing: `expect
            // log a  b` looks for both spaces.
            words = {"expect", "log", RestAfterWords(line, 2)};
        } else if (words.size() >= 3 && words[0] == "expect" && words[1] == "text") {
            words = {"expect", "text", words[2], RestAfterWords(line, 3)};
        }
        const ScriptCommandFactory* factory = nullptr;
        for (const auto& [name, f] : mFactories) {
            if (name == words[0]) factory = &f;
        }
        // A line with at least one word has a character that is not blank, so neither search here
        // can come back empty-handed.
        const std::string trimmed = line.substr(0, line.find_last_not_of(" \t") + 1);
        const std::string shown = trimmed.substr(trimmed.find_first_not_of(" \t"));
        if (!factory) {
            mFailure = ScriptFailure{number, shown, "unknown command \"" + words[0] + "\""};
            mFinished = true;
            return false;
        }
        std::string error;
        std::optional<ScriptStep> step = (*factory)(words, error);
        if (!step) {
            // Lines parsed before the bad one stay in mLines, but mFinished keeps Advance from
            // running them.
            mFailure = ScriptFailure{number, shown, error.empty() ? "bad arguments" : error};
            mFinished = true;
            return false;
        }
        mLines.push_back(Line{number, shown, std::move(*step)});
    }
    // A script of only blank lines and comments loads successfully and is finished at once.
    mFinished = mLines.empty();
    return true;
}

void ScriptDriver::Attach() {
    // Id 0 stands for no hook. Without this check a second Attach would add another hook and step
    // the script twice a frame. The hook captures `this`, which is why the destructor detaches.
    if (mHookId) return;
    mHookId = mEngine.AddFrameHook(FramePhase::Input, [this] { Advance(); });
}

void ScriptDriver::Detach() {
    if (!mHookId) return;
    mEngine.RemoveFrameHook(mHookId);
    mHookId = 0;
}

// Runs as many commands as can end in this frame. With `frames 2` followed by an `expect`, the
// first two calls return while `frames` is Running; the third ends it and makes the check in the
// same frame.
void ScriptDriver::Advance() {
    // The script begins once the first scene has been built.
    if (mEngine.Scenes().CurrentName().empty()) return;
    ScriptContext context{mEngine};
    while (!mFinished && mCurrent < mLines.size()) {
        Line& line = mLines[mCurrent];
        // A step may be called over many frames, but the observer hears of its command once; the
        // flag is cleared when the next command becomes current.
        if (!mCurrentBegun) {
            mCurrentBegun = true;
            if (mObserver) mObserver(line.number, line.text);
        }
        ScriptStatus status = line.step(context);
        if (status.kind == ScriptStatus::Kind::Running) return;
        if (status.kind == ScriptStatus::Kind::Failed) {
            mFailure = ScriptFailure{line.number, line.text, status.why};
            mFinished = true;
            return;
        }
        ++mCurrent;
        mCurrentBegun = false;
        // Set by the `quit` step just run; lines after it are not executed.
        if (mQuit) mFinished = true;
    }
    mFinished = true;
}

// Each factory checks its arguments while the script loads and returns a step for later. Anything
// that depends on the running app, such as the start time, is read in the step's first call, since
// loading may come long before the command's turn.
void ScriptDriver::RegisterBuiltins() {
    using Args = std::vector<std::string>;

    Register("wait", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        double seconds = 0;
        if (args.size() != 2 || !ParseSeconds(args[1], seconds)) {
            error = "usage: wait SECONDS";
            return std::nullopt;
        }
        // The negative start means not begun, so the wait counts from this command's first step.
        return [seconds, start = -1.0](ScriptContext& ctx) mutable {
            const double now = ctx.engine.GetClock().Time();
            if (start < 0) start = now;
            // The slack absorbs floating-point rounding: ten additions of 0.1 come to just under
            // 1.0, and without it `wait 1` could take one frame more.
            return now - start + 1e-9 >= seconds ? ScriptStatus::Done() : ScriptStatus::Running();
        };
    });

    Register("frames", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        long long count = 0;
        if (args.size() != 2 || !ParseCount(args[1], count)) {
            error = "usage: frames N";
            return std::nullopt;
        }
        // Here -1 means not begun, which keeps it apart from 0, none left. `frames 0` therefore
        // ends in its first call.
        return [count, left = -1LL](ScriptContext&) mutable {
            if (left < 0) left = count;
            if (left == 0) return ScriptStatus::Done();
            --left;
            return ScriptStatus::Running();
        };
    });

    Register("until", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        // `base` is the word count without the optional limit, so the target is at base - 1 and
        // the limit at base. `until Door 5` has base 2 and reads its limit from args[2]; `until
        // scene Menu 5` has base 3 and reads args[3]. The word "scene" always selects the second
        // form.
        const bool sceneForm = args.size() >= 2 && args[1] == "scene";
        const std::size_t base = sceneForm ? 3 : 2;
        double limit = 10.0;
        if (args.size() < base || args.size() > base + 1 || (args.size() == base + 1 && !ParseSeconds(args[base], limit))) {
            error = "usage: until PATH [SECONDS] | until scene NAME [SECONDS]";
            return std::nullopt;
        }
        const std::string target = args[base - 1];
        return [sceneForm, target, limit, start = -1.0, wallStart = WallClock::time_point()](ScriptContext& ctx) mutable {
            const double now = ctx.engine.GetClock().Time();
            if (start < 0) {
                start = now;
                wallStart = WallClock::now();
            }
            // The right name is not enough for a scene: with a load still pending, the next
            // command could act on a scene about to be replaced.
            const bool reached = sceneForm ? (ctx.engine.Scenes().CurrentName() == target && !ctx.engine.Scenes().HasPendingLoad())
                                           : ctx.Resolve(target) != nullptr;
            // Tested before the limit, so a target that appears in the deadline frame still
            // counts, and a limit of 0 allows one check.
            if (reached) return ScriptStatus::Done();
            // What the app waits for may run in wall-clock time (a movie decoding, a server
            // answering) while a fixed-step run counts frames faster or slower than that: the
            // wait ends only when both the app's time and the wall clock have passed the limit.
            const double wallSeconds = std::chrono::duration<double>(WallClock::now() - wallStart).count();
            if (now - start >= limit && wallSeconds >= limit) {
                std::ostringstream why;
                why << (sceneForm ? "scene \"" + target + "\" was not reached" : "no active object at \"" + target + "\"")
                    << " within " << limit << " s";
                if (sceneForm) why << " (current scene: \"" << ctx.engine.Scenes().CurrentName() << "\")";
                return ScriptStatus::Failed(why.str());
            }
            return ScriptStatus::Running();
        };
    });

    Register("key", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        // The keys a person drives the app with besides pointing: back, and the focus keys.
        static const std::map<std::string, std::vector<Key>> kKeys = {
            {"back", {Key::Escape}}, {"tab", {Key::Tab}}, {"shift+tab", {Key::Shift, Key::Tab}}, {"enter", {Key::Enter}},
            {"c", {Key::C}}};
        long long frames = 1;
        // With no key word the lookup gives end(), so args[1] is not read and the check below
        // reports the usage.
        const auto keys = args.size() >= 2 ? kKeys.find(args[1]) : kKeys.end();
        if (args.size() < 2 || args.size() > 3 || keys == kKeys.end() ||
            (args.size() == 3 && (!ParseCount(args[2], frames) || frames < 1))) {
            error = "usage: key back|tab|shift+tab|enter|c [FRAMES]";
            return std::nullopt;
        }
        // `key tab 2` takes four calls: two hold the key down, the third lets it up and the fourth
        // reports Done. All keys of a combination go down and come up in the same call.
        return [frames, held = 0LL, keys = keys->second](ScriptContext& ctx) mutable {
            Input& input = ctx.engine.GetInput();
            if (held < frames) {
                for (Key key : keys) input.SetKey(key, true);
                ++held;
                return ScriptStatus::Running();
            }
            // Up for a frame before the next command: a key pressed again at once would
            // otherwise never be seen to come up, and its second press would be lost.
            if (held == frames) {
                for (Key key : keys) input.SetKey(key, false);
                ++held;
                return ScriptStatus::Running();
            }
            return ScriptStatus::Done();
        };
    });

    Register("network", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) {
            error = "usage: network on|off";
            return std::nullopt;
        }
        const bool on = args[1] == "on";
        // Both words force a fixed state: `on` asks for a local network connection and does not
        // lift an earlier `off`.
        return [on](ScriptContext& ctx) {
            ctx.engine.GetReachability().Force(on ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                  : NetworkReachability::NotReachable);
            return ScriptStatus::Done();
        };
    });

    // These checks look once and end as Done or Failed, without waiting. Put `until` before one
    // when the state takes time to come about.
    Register("expect", [](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        const std::string kind = args.size() >= 2 ? args[1] : "";
        if (kind == "scene" && args.size() == 3) {
            const std::string name = args[2];
            return [name](ScriptContext& ctx) {
                const std::string& current = ctx.engine.Scenes().CurrentName();
                return current == name ? ScriptStatus::Done()
                                       : ScriptStatus::Failed("the current scene is \"" + current + "\", not \"" + name + "\"");
            };
        }
        if ((kind == "exists" || kind == "missing") && args.size() == 3) {
            const bool wantExists = kind == "exists";
            const std::string path = args[2];
            return [wantExists, path](ScriptContext& ctx) {
                SceneObject* active = ctx.Resolve(path);
                if (wantExists && !active) {
                    // The second lookup only serves the message, telling an inactive object from
                    // one that is not there.
                    SceneObject* inactive = ctx.Resolve(path, true);
                    return ScriptStatus::Failed(inactive ? "\"" + path + "\" exists but is inactive"
                                                         : "no object at \"" + path + "\"");
                }
                // `missing` is about active objects, so an inactive one at the path passes.
                if (!wantExists && active) {
                    return ScriptStatus::Failed("\"" + path + "\" is there and active (" + active->GetPath() + ")");
                }
                return ScriptStatus::Done();
            };
        }
        // LoadText always supplies the fourth word, so `expect text PATH` with nothing after it
        // checks for an empty text.
        if (kind == "text" && args.size() == 4) {
            const std::string path = args[2];
            const std::string text = args[3];
            return [path, text](ScriptContext& ctx) {
                SceneObject* object = ctx.Resolve(path);
                if (!object) return ScriptStatus::Failed("no active object at \"" + path + "\"");
                // Asked first because TextOf also returns an empty string for an object without a
                // text holder, which would satisfy a check for empty text.
                if (!HasText(*object)) return ScriptStatus::Failed("\"" + path + "\" has no text");
                const std::string actual = TextOf(*object);
                return actual == text ? ScriptStatus::Done()
                                      : ScriptStatus::Failed("the text is \"" + actual + "\", not \"" + text + "\"");
            };
        }
        // `expect log` with nothing after it arrives here as an empty text and is refused at load.
        if (kind == "log" && args.size() == 3 && !args[2].empty()) {
            const std::string text = args[2];
            return [text](ScriptContext&) {
                return Log::Contains(text) ? ScriptStatus::Done()
                                           : ScriptStatus::Failed("no log line contains \"" + text + "\"");
            };
        }
        error = "usage: expect scene NAME | expect exists PATH | expect missing PATH | expect text PATH TEXT | expect log TEXT";
        return std::nullopt;
    });

    Register("quit", [this](const Args& args, std::string& error) -> std::optional<ScriptStep> {
        if (args.size() != 1) {
            error = "usage: quit";
            return std::nullopt;
        }
        // Sets the driver's flag as well as asking the engine to quit: Advance reads the flag as
        // soon as this step returns, so no later line starts in the same frame.
        return [this](ScriptContext& ctx) {
            mQuit = true;
            ctx.engine.RequestQuit();
            return ScriptStatus::Done();
        };
    });
}

}  // namespace vr360
