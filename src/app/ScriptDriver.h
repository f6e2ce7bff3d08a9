#pragma once
// ScriptDriver: runs a script of commands against the real app, one command after another,
// driven by the frame loop (`vr360 --script FILE`).
//
// Each line is parsed when the script is loaded; an unknown command or bad arguments fail the
// load with the line number. While running, the current command's step is called once per
// frame in the engine's input phase (before the frame's scene logic), so commands can inject
// input for the frame that follows. A step answers Running (call me next frame), Done (the next
// command starts at once, in the same phase) or Failed (the run stops: the failure names the
// line, its number and why).
//
// Commands of the engine core are built in (wait, frames, until, key back, network, expect,
// quit). Other layers add theirs with Register (tap, click, drag, screenshot, gaze).
//
// Threads: main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vr360 {

class Engine;
class SceneObject;

struct ScriptStatus {
    enum class Kind { Running, Done, Failed };
    Kind kind = Kind::Done;
    std::string why;

    static ScriptStatus Running() { return {Kind::Running, {}}; }
    static ScriptStatus Done() { return {Kind::Done, {}}; }
    static ScriptStatus Failed(std::string why) { return {Kind::Failed, std::move(why)}; }
};

struct ScriptContext {
    Engine& engine;
    // The object at PATH (see DESIGN "Scripted runs"): the first object in tree order whose path
    // ends with PATH. Active objects only unless asked.
    SceneObject* Resolve(const std::string& path, bool includeInactive = false) const;
};

// One running command: called once per frame until it is no longer Running.
using ScriptStep = std::function<ScriptStatus(ScriptContext&)>;
// Builds a command from its arguments (args[0] is the command word). On bad arguments it returns
// none and says why in `error`.
using ScriptCommandFactory = std::function<std::optional<ScriptStep>(const std::vector<std::string>& args,
                                                                     std::string& error)>;

struct ScriptFailure {
    int lineNumber = 0;
    std::string line;
    std::string why;
    std::string Describe() const;  // "script line N: `LINE`: WHY"
};

class ScriptDriver {
public:
    explicit ScriptDriver(Engine& engine);
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    void Register(const std::string& command, ScriptCommandFactory factory);

    // Called as each command begins, before its first step (`--frame-times` marks the frame).
    void SetCommandObserver(std::function<void(int lineNumber, const std::string& line)> observer) {
        mObserver = std::move(observer);
    }

    // Parses the script; false with `Failure()` set when a line cannot be run.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadText(const std::string& text);

    // Adds the input-phase hook to the engine; the script then advances with every frame.
    void Attach();
    void Detach();

    bool IsFinished() const { return mFinished; }  // every line done, or `quit`, or failed
    bool HasFailed() const { return mFailure.has_value(); }
    bool QuitRequested() const { return mQuit; }
    const std::optional<ScriptFailure>& Failure() const { return mFailure; }

    // Splits a line into words; a word in double quotes may hold spaces. The rest of a line
    // after "expect text PATH" or "expect log" is taken whole, so texts need no quotes.
    static std::vector<std::string> SplitWords(const std::string& line);

private:
    struct Line {
        int number;
        std::string text;
        ScriptStep step;
    };
    void RegisterBuiltins();
    void Advance();

    Engine& mEngine;
    std::vector<std::pair<std::string, ScriptCommandFactory>> mFactories;
    std::vector<Line> mLines;
    std::size_t mCurrent = 0;
    bool mCurrentBegun = false;
    std::function<void(int, const std::string&)> mObserver;
    bool mFinished = false;
    bool mQuit = false;
    std::optional<ScriptFailure> mFailure;
    int mHookId = 0;
};

}  // namespace vr360
