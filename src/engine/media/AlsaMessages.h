#pragma once
// AlsaMessages: where alsa-lib's own error lines go. By default alsa-lib prints each of them to
// stderr ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'", about eight for one
// failed open on a machine without a sound card), ahead of the app's own account of what
// happened. Route() gives alsa-lib a handler of ours instead, when alsa-lib is installed (it is
// loaded here only if present; SDL loads the same library for its ALSA driver):
//   - inside a Probe (opening the audio device), the lines are kept for the caller, who
//     reports the outcome in one line of its own and may quote them;
//   - at any other time (playback) each line goes to the log as an error, "audio: alsa-lib: ...".
//
// Threads: Route and Probe on the main thread. The handler may run on any thread (SDL's audio
// thread during playback); it only formats the line and logs it or adds it to the probe's list.
// Without alsa-lib everything here does nothing.

#include <string>
#include <vector>

namespace vr360 {

class AlsaMessages {
public:
    // Installs the handler once; true when alsa-lib is present and took it.
    static bool Route();

    // While a Probe lives, alsa-lib's lines are kept by it instead of logged. One at a time.
    class Probe {
    public:
        Probe();
        ~Probe();
        Probe(const Probe&) = delete;
        Probe& operator=(const Probe&) = delete;
        // The lines written since the probe began, oldest first (without "ALSA lib" places).
        std::vector<std::string> Lines() const;
    };
};

}  // namespace vr360
