/*
 * Keeps one log state for the whole process behind one mutex. Info() and Error() both end in
 * Write(), which echoes the line, adds it to the history and copies the listener list under the
 * lock, then calls the listeners after releasing it. That order lets a listener call back into Log
 * without deadlocking on the mutex, which is not recursive.
 */
#include "engine/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <utility>

namespace vr360 {
namespace {

struct LogState {
    std::mutex mutex;
    std::deque<std::string> history;
    std::vector<std::pair<int, Log::Listener>> listeners;
    int nextListenerId = 1;
    bool echo = true;
};

LogState& State() {
    // Built on first use, so code that runs before main can log too; the language makes this
    // initialisation thread-safe.
    static LogState state;
    return state;
}

}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::string text(line);
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        if (s.echo) {
            std::fprintf(stderr, "%s%s\n", level == LogLevel::Error ? "[error] " : "[info] ", text.c_str());
        }
        s.history.push_back(text);
        // Each write adds one line, so dropping one from the front is enough to hold the limit.
        if (s.history.size() > kMaxHistoryLines) s.history.pop_front();
        for (auto& [id, listener] : s.listeners) listeners.push_back(listener);
    }
    // A listener removed by another thread after the copy was taken still receives this line, so
    // RemoveListener() does not guarantee that no call is under way.
    for (auto& listener : listeners) listener(level, text);
}

std::vector<std::string> Log::History() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return {s.history.begin(), s.history.end()};
}

bool Log::Contains(std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    for (const auto& line : s.history) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void Log::ClearHistory() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.history.clear();
}

void Log::SetEcho(bool echo) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

int Log::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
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
