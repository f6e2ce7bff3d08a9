/*
 * Sends every log line through one process-wide LogState whose mutex guards all its fields. Write
 * does the work in a fixed order: the terminal, the file with its rollover, the current history
 * and last, with the mutex released, the listeners. Live LogHistory objects register pointers to
 * their own line stores, and the newest one receives the lines. The mutex is not recursive, so the
 * helpers here must not take it themselves.
 */
#include "engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/PrintableText.h"

namespace vr360 {
namespace {

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}

struct LogState {
    std::mutex mutex;
    std::deque<std::string> processHistory;  // while no LogHistory is alive
    std::vector<std::deque<std::string>*> histories;  // the live LogHistory objects, the newest last
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextListenerId = 1;
    bool echo = true;
    LogLevel terminalLevel = LogLevel::Info;
    bool escapeTerminal = false;
    std::filesystem::path filePath;
    std::FILE* file = nullptr;
    std::uint64_t fileBytes = 0;
    std::uint64_t maxFileBytes = Log::kMaxFileBytes;
};

LogState& State() {
    static LogState state;
    return state;
}

// The file of `path` moves to path.1 (replacing it) and a new one starts. Under the mutex.
bool StartFile(LogState& s, const std::filesystem::path& path) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::filesystem::path older = path;
        older += ".1";
        std::filesystem::rename(path, older, ec);
    }
    // Private to the user, like the rest of the data directory.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    s.file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    // A failed fdopen leaves the descriptor open, so it has to be closed here.
    if (fd >= 0 && !s.file) ::close(fd);
    s.fileBytes = 0;
    if (!s.file) {
        std::fprintf(stderr, "[error] log: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        s.filePath.clear();
        return false;
    }
    s.filePath = path;
    return true;
}

// The lines that are kept now. Under the mutex.
std::deque<std::string>& CurrentHistory(LogState& s) {
    return s.histories.empty() ? s.processHistory : *s.histories.back();
}

}  // namespace

LogHistory::LogHistory() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.histories.push_back(&mLines);
}

LogHistory::~LogHistory() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Removed by address, not from the end, so histories may end in any order: if A and then B
    // were made and A goes first, B stays current.
    std::erase(s.histories, &mLines);
}

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::string text(line);
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // Relies on LogLevel being declared from least to most severe: with Warning as the
        // terminal level, Info is dropped here but still reaches the file, the history and the
        // listeners.
        if (s.echo && level >= s.terminalLevel) {
            const bool escape = s.escapeTerminal && HasControlCharacters(text);
            std::fprintf(stderr, "%s%s\n", Prefix(level), escape ? EscapeControlCharacters(text).c_str() : text.c_str());
        }
        if (s.file) {
            // Checked before the write, so the file can pass its limit by part of a line: with a
            // limit of 100 and 90 bytes written, a 30-byte line still goes in, and the next line
            // finds 120 and rolls over. The path is copied because StartFile changes s.filePath
            // while it holds its argument by reference.
            if (s.fileBytes >= s.maxFileBytes) StartFile(s, std::filesystem::path(s.filePath));
            if (s.file) {
                const std::string whole = std::string(Prefix(level)) + text + "\n";
                // Flushed line by line, so a finished line does not sit in the stdio buffer if the
                // process dies. A failure gives up only the file; the history and listeners still
                // get this line.
                if (std::fwrite(whole.data(), 1, whole.size(), s.file) != whole.size() || std::fflush(s.file) != 0) {
                    std::fprintf(stderr, "[error] log: cannot write %s any more\n", s.filePath.c_str());
                    std::fclose(s.file);
                    s.file = nullptr;
                }
                s.fileBytes += whole.size();
            }
        }
        std::deque<std::string>& history = CurrentHistory(s);
        // Kept without the level prefix, which Contains therefore does not see. Each call adds one
        // line, so dropping one is enough to hold the limit.
        history.push_back(text);
        if (history.size() > kMaxHistoryLines) history.pop_front();
        // Copied so that they run after the mutex is released: a listener may then log, or add and
        // remove listeners, without deadlock. One removed by another thread meanwhile can still
        // receive this line.
        for (auto& [id, listener] : s.listeners) listeners.push_back(listener);
    }
    for (auto& listener : listeners) listener(level, text);
}

std::vector<std::string> Log::History() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const std::deque<std::string>& history = CurrentHistory(s);
    return {history.begin(), history.end()};
}

bool Log::Contains(std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& line : CurrentHistory(s)) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void Log::ClearHistory() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    CurrentHistory(s).clear();
}

void Log::SetEcho(bool echo) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

void Log::SetTerminalLevel(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.terminalLevel = level;
}

void Log::SetTerminalEscaping(bool escape) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.escapeTerminal = escape;
}

bool Log::OpenFile(const std::filesystem::path& file, std::uint64_t maxBytes) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.maxFileBytes = maxBytes;
    return StartFile(s, file);
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath.clear();
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up and are not handed out again, so a stale id cannot remove a later listener.
    int id = s.nextListenerId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace vr360
