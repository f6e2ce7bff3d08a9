/*
 * Opens libmpv at run time and looks up each function named in VR360_MPV_FUNCTIONS. Load does the
 * work and records the table or the reason for the failure; Mpv runs it once and answers from that
 * record, so a failed load is not tried again.
 */
#include "engine/media/MpvLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "engine/Log.h"

namespace vr360 {
namespace {

// The soname of the libmpv the program was built against.
constexpr const char* kMpvSoname = "libmpv.so.2";

struct Loaded {
    MpvApi api;
    bool ok = false;
    std::string error;
};

Loaded Load() {
    Loaded loaded;
    // RTLD_NOW binds the library's functions here, so an unresolved one fails the load and not
    // some later call.
    void* library = dlopen(kMpvSoname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        loaded.error = std::string("libmpv cannot be loaded: ") + (reason ? reason : kMpvSoname);
        Log::Error("movie: " + loaded.error);
        return loaded;
    }
// Returns from Load with an empty table, so that no pointer into the closed library gets out.
#define VR360_MPV_RESOLVE(name)                                                            \
    loaded.api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));          \
    if (!loaded.api.name) {                                                                \
        loaded.error = std::string("libmpv cannot be loaded: it has no ") + #name;         \
        Log::Error("movie: " + loaded.error);                                              \
        dlclose(library);                                                                  \
        return Loaded{{}, false, loaded.error};                                            \
    }
    VR360_MPV_FUNCTIONS(VR360_MPV_RESOLVE)
#undef VR360_MPV_RESOLVE
    Log::Info("movie: libmpv loaded");
    loaded.ok = true;
    return loaded;
}

}  // namespace

const MpvApi* Mpv(std::string& error) {
    static std::once_flag once;
    static Loaded loaded;
    // Threads that come during the load wait here until it is done, so `loaded` is complete when
    // read below.
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

}  // namespace vr360
