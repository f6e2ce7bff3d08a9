#pragma once
// Log: the platform log. Lines go as plain text to stderr, each with its level as a prefix
// ("[info] ", "[warning] ", "[error] "), and, once a file is opened, whole into that file too.
// The terminal can be told to show only warnings and errors (the app's plain runs) while the
// file and the history keep every line.
//
// Threads: any thread may log; lines are written whole. The log also keeps the lines of the run
// (bounded), so scripted runs and tests can ask whether a line was written. A run's lines are kept
// by its LogHistory: each engine has one for its life, so a second engine (the next run, the next
// test) sees none of the first one's lines; where no engine runs (vr360-server, the tools) the
// process keeps them.
// Nothing here may ever receive an application key or auth token: callers log names, not secrets.
// Failure: a log file that cannot be opened or written is given up (one line on stderr says so);
// logging itself never fails.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view line);
    static void Warning(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    // Lines kept in the current history since it began (or since the last ClearHistory), oldest
    // first.
    static std::vector<std::string> History();
    // True when a line of the current history contains `text`.
    static bool Contains(std::string_view text);
    // Forgets the current history's lines (a check about what comes next).
    static void ClearHistory();

    // Silences stderr (tests keep it quiet unless asked); the history and the file are kept
    // either way.
    static void SetEcho(bool echo);
    // The lowest level that stderr shows (Info unless set: every line).
    static void SetTerminalLevel(LogLevel level);
    // When set, a line that holds control or bidi characters (a card text with a line break, a
    // catalogue title with U+202E) is shown escaped on stderr, on one line; the file and the
    // history keep it as written. Lines without them are shown as they are.
    static void SetTerminalEscaping(bool escape);

    // Writes every later line into `file` as well. The file of the run before is kept as
    // `file` + ".1" (the one before that is dropped); a file that reaches `maxBytes` during the
    // run rolls over the same way, so the log never takes much more than twice that. False (and
    // no file) when it cannot be opened.
    static bool OpenFile(const std::filesystem::path& file, std::uint64_t maxBytes = kMaxFileBytes);
    static void CloseFile();

    // Called with every line after it is written, on the thread that wrote it.
    using Listener = std::function<void(LogLevel, const std::string&)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    static constexpr std::size_t kMaxHistoryLines = 200000;
    static constexpr std::uint64_t kMaxFileBytes = 32ull << 20;
};

// The lines of one run. From its making to its end, every line written (by any thread) is kept
// here and History and Contains read it; then the history made before it, still alive, is the
// current one again (or the process's own, when none is). The engine holds one.
//
// Threads: make and destroy it on one thread; lines reach it from any.
class LogHistory {
public:
    LogHistory();
    ~LogHistory();
    LogHistory(const LogHistory&) = delete;
    LogHistory& operator=(const LogHistory&) = delete;

private:
    friend class Log;
    std::deque<std::string> mLines;  // under the log's lock
};

}  // namespace vr360
