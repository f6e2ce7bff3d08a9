#pragma once
// QuitSignals: SIGINT and SIGTERM end the app within a second, whatever it is doing. While one
// is alive, either signal asks the frame loop to stop (Requested); the loop sees that between
// frames and the app closes as when its window is closed. A frame that does not end in time (a
// scene stuck in a long step) cannot be waited for: a watchdog thread ends the process by the
// signal's default action once kGrace has passed since the signal, and so does a second signal.
// A loop asleep between frames (an idle window) is woken by `wake`, which the watchdog calls.
//
// Threads: made and destroyed on the main thread; the handler only stores the signal and wakes
// the watchdog through a pipe (both async-signal-safe). One at a time in a process.

#include <chrono>
#include <thread>

namespace vr360 {

class QuitSignals {
public:
    static constexpr std::chrono::milliseconds kGrace{800};

    // `wake` (may be none) is called on the watchdog's thread when a signal comes.
    explicit QuitSignals(void (*wake)() = nullptr);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal came: the frame loop is to stop.
    bool Requested() const;

private:
    void Watch();
    void (*mWake)() = nullptr;
    int mPipe[2] = {-1, -1};
    std::thread mWatchdog;
};

}  // namespace vr360
