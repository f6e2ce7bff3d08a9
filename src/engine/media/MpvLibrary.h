#pragma once
// MpvLibrary: libmpv, loaded when the first movie opens instead of with the program. libmpv
// brings libav and through it a few hundred more libraries (codecs, demuxers, audio outputs);
// the lists, the menus and the library subcommands need none of them, so the program links none
// and starts without mapping them.
//
// Threads: any; the first call loads the library (once, under a lock), later calls only read.
// Ownership: the library stays loaded to the end of the process (libmpv's threads may outlive a
// session's last call by a moment).
// Failure: Mpv() gives none when libmpv cannot be loaded or lacks a function, and `error` says
// why (the same reason on every call); nothing is half-loaded.

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace vr360 {

// The libmpv functions the movie session calls, named as libmpv names them.
#define VR360_MPV_FUNCTIONS(X)                                                                                      \
    X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option_string) X(mpv_set_property_string) \
    X(mpv_get_property) X(mpv_get_property_string) X(mpv_observe_property) X(mpv_command) X(mpv_command_async)    \
    X(mpv_wait_event) X(mpv_set_wakeup_callback) X(mpv_request_log_messages) X(mpv_error_string) X(mpv_free)      \
    X(mpv_render_context_create) X(mpv_render_context_free) X(mpv_render_context_render)                         \
    X(mpv_render_context_update) X(mpv_render_context_set_update_callback)

struct MpvApi {
#define VR360_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    VR360_MPV_FUNCTIONS(VR360_MPV_MEMBER)
#undef VR360_MPV_MEMBER
};

const MpvApi* Mpv(std::string& error);

}  // namespace vr360
