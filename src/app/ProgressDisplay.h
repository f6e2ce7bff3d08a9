#pragma once
// ProgressDisplay: the progress of a long transfer on the command line. On a terminal it is one
// line redrawn in place, at most ten times a second: a bar, the percentage, bytes so far of the
// total, the rate and the time left. Elsewhere (a log file, a pipe) it writes a plain line at
// every tenth of the total (every 100 MB when the total is unknown), so logs stay short.
//
// Threads: one thread (the command's). It writes to the stream it is given and owns nothing.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace vr360 {

class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* out, bool terminal) : mOut(out), mTerminal(terminal) {}

    // `expected` below 0 when unknown.
    void Update(std::uint64_t received, std::int64_t expected);
    // Ends the redrawn line (on a terminal); later text starts on a line of its own.
    void Finish();
    // Writes a line of its own (above the bar on a terminal).
    void Note(const std::string& line);

    // "12.3 MB"-style size, decimal units.
    static std::string FormatBytes(double bytes);
    // "1:05" or "1:02:03".
    static std::string FormatSeconds(double seconds);

private:
    using Clock = std::chrono::steady_clock;
    double Rate(Clock::time_point now) const;  // bytes a second over the last few seconds

    std::FILE* mOut;
    bool mTerminal;
    bool mLineOpen = false;
    int mLastTenth = -1;
    std::uint64_t mLastUnknownStep = 0;
    Clock::time_point mLastDraw{};
    std::deque<std::pair<Clock::time_point, std::uint64_t>> mSamples;
};

}  // namespace vr360
