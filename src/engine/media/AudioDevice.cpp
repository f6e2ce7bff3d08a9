#include "engine/media/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/media/AlsaMessages.h"

namespace vr360 {
namespace {
// Read by decoding jobs (through IsOpen); written on the main thread before any job starts.
std::atomic<bool> gOpen{false};
std::atomic<bool> gOutputs{false};
std::string gLastError;

bool OpenMixerNow() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        gLastError = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(AudioDevice::kSampleRate, AUDIO_S16SYS, AudioDevice::kChannels, 1024) != 0) {
        gLastError = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Opens the device with alsa-lib's lines kept back: a failure is told in the caller's one line,
// which quotes the first of them (the cause, such as no sound card) and the last (what failed).
bool OpenMixer() {
    AlsaMessages::Route();
    const AlsaMessages::Probe probe;
    const bool opened = OpenMixerNow();
    const std::vector<std::string> lines = probe.Lines();
    if (lines.empty()) return opened;
    if (opened) {
        for (const std::string& line : lines) Log::Info("audio: alsa-lib, while opening: " + line);
        return true;
    }
    std::string said = "alsa-lib: " + lines.front();
    if (lines.size() > 1) said += " ... " + lines.back();
    gLastError = gLastError.empty() ? said : gLastError + "; " + said;
    return false;
}
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(bool offscreen) {
    if (gOpen.load()) {
        Log::Error("audio: a device is open already");
        return nullptr;
    }
    const bool driverChosen = std::getenv("SDL_AUDIODRIVER") != nullptr;
    if (offscreen && !driverChosen) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (!OpenMixer()) {
        // A machine without a sound card still runs the app: clips decode and sources play, to
        // a device that outputs nothing.
        if (offscreen || driverChosen) {
            Log::Error("audio: cannot open the audio device (" + gLastError + "); playing without sound");
            return nullptr;
        }
        Log::Error("audio: no sound output (" + gLastError + "); playing silently");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (!OpenMixer()) {
            Log::Error("audio: cannot open the audio device (" + gLastError + "); playing without sound");
            return nullptr;
        }
    }
    Mix_AllocateChannels(kMixChannels);
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    const char* driver = SDL_GetCurrentAudioDriver();
    device->mDriver = driver ? driver : "?";
    gOpen.store(true);
    gOutputs.store(device->mDriver != "dummy");
    Log::Info("audio: " + device->mDriver + " driver");
    return device;
}

AudioDevice::~AudioDevice() {
    Mix_HaltChannel(-1);
    gOpen.store(false);
    gOutputs.store(false);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::IsOpen() { return gOpen.load(); }
bool AudioDevice::OutputsSound() { return gOutputs.load(); }

}  // namespace vr360
