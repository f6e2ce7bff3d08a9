#pragma once
// Log: the platform log. Information and error lines go as plain text to stderr, each with its
// level as a prefix ("[info] ", "[error] ").
//
// Threads: any thread may log; lines are written whole. The log also keeps the lines written
// since the run began (bounded), so scripted runs and tests can ask whether a line was written.
// Nothing here may ever receive an application key or auth token: callers log names, not secrets.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vr360 {

enum class LogLevel { Info, Error };

class Log {
public:
    static void Info(std::string_view line);
    static void Error(std::string_view line);
    static void Write(LogLevel level, std::string_view line);

    // Lines kept since the run began (or since the last ClearHistory), oldest first.
    static std::vector<std::string> History();
    // True when a kept line contains `text`.
    static bool Contains(std::string_view text);
    static void ClearHistory();

    // Silences stderr (tests keep it quiet unless asked); the history is kept either way.
    static void SetEcho(bool echo);

    // Called with every line after it is written, on the thread that wrote it.
    using Listener = std::function<void(LogLevel, const std::string&)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    static constexpr std::size_t kMaxHistoryLines = 200000;
};

}  // namespace vr360
