#include "engine/media/AlsaMessages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/Log.h"

namespace vr360 {
namespace {

// alsa-lib's snd_lib_error_handler_t and snd_lib_error_set_handler, declared here so that the
// app neither needs alsa-lib's headers to build nor the library to run.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetHandler = int (*)(ErrorHandler handler);

std::mutex gMutex;
bool gProbing = false;                 // guarded by gMutex
std::vector<std::string> gProbeLines;  // guarded by gMutex

void OnAlsaMessage(const char* /*file*/, int /*line*/, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    std::string message = text;
    if (err != 0 && message.empty()) message = "error " + std::to_string(err);
    if (function && *function) message = std::string(function) + ": " + message;
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gProbing) {
            gProbeLines.push_back(std::move(message));
            return;
        }
    }
    Log::Error("audio: alsa-lib: " + message);
}

}  // namespace

bool AlsaMessages::Route() {
    static const bool routed = [] {
        // Kept loaded for the rest of the run: alsa-lib holds our handler.
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
        if (!set || set(&OnAlsaMessage) != 0) {
            dlclose(library);
            return false;
        }
        return true;
    }();
    return routed;
}

AlsaMessages::Probe::Probe() {
    const std::lock_guard<std::mutex> lock(gMutex);
    gProbing = true;
    gProbeLines.clear();
}

AlsaMessages::Probe::~Probe() {
    const std::lock_guard<std::mutex> lock(gMutex);
    gProbing = false;
    gProbeLines.clear();
}

std::vector<std::string> AlsaMessages::Probe::Lines() const {
    const std::lock_guard<std::mutex> lock(gMutex);
    return gProbeLines;
}

}  // namespace vr360
