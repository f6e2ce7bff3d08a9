#pragma once
// KillPoint: a numbered point before each write, flush and rename the install and the settings
// store make on disk, where a test can have the process killed (SIGKILL) to prove that a crash
// at any of them leaves either the old state or the new one.
//
// The environment variable "VR360_KILL_AT_STEP" (a positive number N, read once) makes the N-th
// point reached in the process raise SIGKILL, after one line on stderr naming the point. Without
// it (or with anything that is no positive number) a point only counts. The variable can do
// nothing a user could not do with `kill -9`, so it is read in every build.
//
// Threads: any (the install writes on the job runner and the HTTP thread); the count is atomic.

#include <cstdint>

namespace vr360 {

class KillPoint {
public:
    // Counts one point; raises SIGKILL when it is the one asked for. `what` names the step.
    static void Reached(const char* what);
    // Arms the point for this process in place of the environment (0: never), and restarts the
    // count; for tests that fork a child to kill.
    static void Arm(std::uint64_t step);
    // Points reached so far in this process.
    static std::uint64_t Count();
};

}  // namespace vr360
