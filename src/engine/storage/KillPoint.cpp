/*
 * Numbers the points that the process reaches and kills it at the chosen one. Reached increments a
 * shared atomic counter and compares the result with the target, which comes from the environment
 * on first use or from Arm. Arm also restarts the numbering.
 */
#include "engine/storage/KillPoint.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vr360 {

namespace {

std::atomic<std::uint64_t> gCount{0};
std::atomic<std::uint64_t> gTarget{0};
std::atomic<bool> gRead{false};

std::uint64_t Target() {
    if (!gRead.load(std::memory_order_acquire)) {
        std::uint64_t step = 0;
        if (const char* text = std::getenv("VR360_KILL_AT_STEP")) {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(text, &end, 10);
            // Text such as "12x" leaves the step at 0; the "-" test is needed because strtoull
            // accepts "-1" and wraps it.
            if (end != text && *end == '\0' && text[0] != '-') step = value;
        }
        std::uint64_t expected = 0;
        // Replaces only a zero, so a nonzero target that Arm set meanwhile survives.
        gTarget.compare_exchange_strong(expected, step);
        gRead.store(true, std::memory_order_release);
    }
    return gTarget.load(std::memory_order_relaxed);
}

}  // namespace

void KillPoint::Reached(const char* what) {
    // Numbering starts at 1, so a target of 0 matches no point.
    const std::uint64_t step = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (step != Target()) return;
    // write(2) only: the process dies right after, and stderr may be a pipe.
    const std::string line = "vr360: killed at step " + std::to_string(step) + " (" + what + ")\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    ::raise(SIGKILL);
}

void KillPoint::Arm(std::uint64_t step) {
    gTarget.store(step, std::memory_order_relaxed);
    gRead.store(true, std::memory_order_release);
    gCount.store(0, std::memory_order_relaxed);
}

std::uint64_t KillPoint::Count() { return gCount.load(std::memory_order_relaxed); }

}  // namespace vr360
