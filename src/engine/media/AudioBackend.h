#pragma once
// AudioBackend: the platform's sound, one implementation a platform (desktop: SDL2_mixer, in
// AudioDevice.cpp and SdlMixerAudio.cpp; browser: SDL's audio or Web Audio). The interface is
// three parts: the device (AudioDevice.h: opened with the window, one at a time), clips
// (AudioClip.h: bytes decoded into the device's format, AudioSamples being the backend's own
// form of them) and the voices below, which AudioSource plays clips on. A build for another
// platform provides those .cpp files; the headers and AudioSource stay as they are.
//
// Threads: voices are for the main thread; the backend mixes on a thread of its own, which
// touches only the decoded samples of clips. Decoding may run on any thread (the job runner).
// Ownership: a voice plays a clip that its caller keeps alive (AudioSource holds the clip); a
// clip that goes while a voice plays it stops that voice first.
// Failures: without an open device nothing plays (StartVoice gives -1); a voice that cannot
// start is logged and gives -1. Nothing here throws.

namespace vr360 {

class AudioClip;

// Starts `clip` on a free voice, repeating with `loop`, at `volume` (0..1); the voice, or -1.
int StartVoice(const AudioClip& clip, bool loop, float volume);
// Whether `voice` still plays `clip` (it may have ended, and been taken by another clip since).
bool VoicePlays(int voice, const AudioClip& clip);
void StopVoice(int voice);
void SetVoiceVolume(int voice, float volume);

}  // namespace vr360
