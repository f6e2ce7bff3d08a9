#pragma once
// Platform: the engine's backends that differ between platforms, in one list. Each sits behind
// one small interface of the engine; a platform provides one implementation of each, chosen when
// the program is linked (one definition of each Make... function, or of the sound's functions),
// never by #ifdefs in the code that uses it. The engine owns each backend (Engine::Owned), makes
// it on first use and destroys it with itself, so two engines share none; the sound device is
// the process's (SDL's audio device is one a process), opened with the window. Each interface header opens with its
// threads, ownership and failures.
//
//   interface       header                        reached through    desktop implementation
//   HTTP            engine/net/HttpBackend.h      Network().http     net/HttpWorker.cpp (libcurl)
//   movies          engine/media/MovieBackend.h   Movies()           media/MpvSession.cpp (libmpv)
//   sound           engine/media/AudioBackend.h   AudioDevice, AudioClip, the voices
//                                                                    media/AudioDevice.cpp and
//                                                                    media/SdlMixerAudio.cpp (SDL2_mixer)
//   storage         engine/storage/StorageBackend.h  Storage()      storage/PosixStorage.cpp
//   fonts           engine/text/FontBackend.h     Font::Get          text/FontconfigBackend.cpp
//   head pose       engine/xr/HeadTracking.h      HeadTracking::Current()  xr/DesktopHeadPose.cpp
//                                                                    (SDL sensors, mouse look)
//   back key, quit  engine/input/AppShell.h       Shell()            input/DesktopShell.cpp
//
// The browser's implementations are the web/ folders beside these (src/CMakeLists.txt); its head
// pose is xr/web/WebHeadPose.cpp (DeviceOrientationEvent, through xr/DeviceOrientationPose.h) and
// its shell input/web/WebShell.cpp (the back button, history entries, no quitting).
//
// What every platform shares needs no backend: file:// reads (LocalFileReader, POSIX reads),
// the settings store and atomic writes (POSIX calls, made durable by the storage backend), the
// window and input through SDL2, GL through GLES 3.0. Tests replace a backend's behaviour
// through the interface the real part uses (a FixedPoseSource for a gyroscope this machine
// lacks), never by a second build.
//
// This header only gathers the interfaces; include the one you use.

#include "engine/input/AppShell.h"
#include "engine/media/AudioBackend.h"
#include "engine/media/MovieBackend.h"
#include "engine/net/HttpBackend.h"
#include "engine/storage/StorageBackend.h"
#include "engine/text/FontBackend.h"
#include "engine/xr/HeadTracking.h"
