/*
 * Turns running byte counts into either one terminal line redrawn in place or occasional plain
 * lines for a log. Each Update first stores a timed sample, so the rate history fills even when
 * nothing is drawn, and then takes the plain or the terminal path. Finish closes an open terminal
 * line and Note calls it before writing, so a note never lands in the bar. The next Update after
 * either of them draws at once on a fresh line.
 */
#include "app/ProgressDisplay.h"

#include <algorithm>
#include <cmath>

namespace vr360 {

namespace {
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr auto kRateWindow = std::chrono::seconds(3);
constexpr std::uint64_t kUnknownStepBytes = 100'000'000;
constexpr int kBarWidth = 24;
}  // namespace

// Divides by 1000 until the value is below 1000 or the unit is TB: 12,345,678 becomes 12.3 MB.
std::string ProgressDisplay::FormatBytes(double bytes) {
    static const char* kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1000.0 && unit < 4) {
        bytes /= 1000.0;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
    }
    return text;
}

std::string ProgressDisplay::FormatSeconds(double seconds) {
    // Rounding comes before the split into fields, so 59.6 gives 1:00 and not 0:60.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

double ProgressDisplay::Rate(Clock::time_point now) const {
    // A result of 0 means no rate is known yet; Update then leaves out both the rate and the time
    // left.
    if (mSamples.size() < 2) return 0.0;
    const double seconds = std::chrono::duration<double>(now - mSamples.front().first).count();
    if (seconds <= 0.0) return 0.0;
    return static_cast<double>(mSamples.back().second - mSamples.front().second) / seconds;
}

void ProgressDisplay::Update(std::uint64_t received, std::int64_t expected) {
    const Clock::time_point now = Clock::now();
    mSamples.emplace_back(now, received);
    while (mSamples.size() > 2 && now - mSamples.front().first > kRateWindow) mSamples.pop_front();
    // Zero counts as unknown too, which keeps the division below off a zero total.
    const bool known = expected > 0;
    const double fraction = known ? std::min(1.0, static_cast<double>(received) / static_cast<double>(expected)) : 0.0;

    if (!mTerminal) {
        if (known) {
            // A line when a new tenth is reached; the line gives the share of the bytes it
            // names, which the poll may have carried past that tenth.
            const int tenth = static_cast<int>(fraction * 10.0);
            // A jump over several tenths prints one line: from 8% straight to 37%, tenth 3 is
            // written and 1 and 2 are skipped.
            if (tenth <= mLastTenth) return;
            mLastTenth = tenth;
            std::fprintf(mOut, "downloading: %d%% (%s of %s)\n", static_cast<int>(fraction * 100.0),
                         FormatBytes(static_cast<double>(received)).c_str(), FormatBytes(static_cast<double>(expected)).c_str());
        } else if (received >= mLastUnknownStep + kUnknownStepBytes) {
            // Rounded down to stay on the 100 MB grid: after a line at 250 MB the next is due at
            // 300 MB, not 350 MB.
            mLastUnknownStep = received - received % kUnknownStepBytes;
            std::fprintf(mOut, "downloading: %s\n", FormatBytes(static_cast<double>(received)).c_str());
        }
        std::fflush(mOut);
        return;
    }

    // The completed transfer passes the time limit, or the bar could stay short of 100%.
    if (mLineOpen && now - mLastDraw < kRedrawPeriod && !(known && received >= static_cast<std::uint64_t>(expected))) return;
    mLastDraw = now;
    const double rate = Rate(now);
    std::string line = "\r";
    if (known) {
        const int filled = static_cast<int>(fraction * kBarWidth);
        line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] ";
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
        line += percent;
        line += "  " + FormatBytes(static_cast<double>(received)) + " / " + FormatBytes(static_cast<double>(expected));
    } else {
        line += FormatBytes(static_cast<double>(received));
    }
    if (rate > 0.0) {
        line += "  " + FormatBytes(rate) + "/s";
        // The min keeps the unsigned subtraction from wrapping when more bytes arrive than were
        // announced.
        if (known) line += "  " + FormatSeconds(static_cast<double>(static_cast<std::uint64_t>(expected) - std::min<std::uint64_t>(received, expected)) / rate) + " left";
    }
    line += "\x1b[K";  // clears what a longer earlier line left
    std::fputs(line.c_str(), mOut);
    std::fflush(mOut);
    mLineOpen = true;
}

void ProgressDisplay::Finish() {
    if (mTerminal && mLineOpen) {
        std::fputs("\n", mOut);
        std::fflush(mOut);
    }
    mLineOpen = false;
}

void ProgressDisplay::Note(const std::string& line) {
    Finish();
    std::fprintf(mOut, "%s\n", line.c_str());
    std::fflush(mOut);
}

}  // namespace vr360
