#pragma once
// AudioDevice: the app's sound output (on the desktop SDL2 audio through SDL2_mixer, AudioDevice.cpp;
// see AudioBackend.h), opened with the window and closed after it. Audio sources play on it; without an open device they stay silent.
//
// Offscreen runs and tests use SDL's "dummy" driver: a device that consumes samples in real time
// and outputs nothing, so playback, its end and looping behave as on a real device. A user's own
// SDL_AUDIODRIVER choice is respected. When no device opens, Open gives none with a log line;
// the app goes on without sound. alsa-lib's own complaints while the device is probed are kept
// off stderr and quoted in that line (AlsaMessages).
//
// Threads: main thread only. The mixer plays on SDL's audio thread, which touches only the
// decoded samples of clips (see AudioClip.h). One device at a time.

#include <memory>
#include <string>

namespace vr360 {

class AudioDevice {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kMixChannels = 16;  // sounds that play at the same time

    // None (with the reason logged) when no device can be opened or one is open already.
    static std::unique_ptr<AudioDevice> Open(bool offscreen);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // True while a device is open (clips decode to its format, sources play on it).
    static bool IsOpen();
    // True while an open device plays to real output (not the dummy driver): other players
    // (libmpv) then send their sound to the system's output too, and discard it otherwise.
    static bool OutputsSound();
    const std::string& DriverName() const { return mDriver; }

private:
    AudioDevice() = default;
    std::string mDriver;
};

}  // namespace vr360
