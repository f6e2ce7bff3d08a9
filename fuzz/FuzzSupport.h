#pragma once
// Shared pieces of the fuzz targets: a quiet log, and FUZZ_CHECK, which ends the run with a
// report (libFuzzer keeps the input) when a property of the code under test does not hold.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Log.h"

#define FUZZ_CHECK(condition)                                                                 \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

namespace vr360::fuzz {

// The log lines of the code under test are not wanted on stderr, nor kept between inputs.
inline void QuietLog() {
    static const bool kSilenced = [] {
        Log::SetEcho(false);
        return true;
    }();
    (void)kSilenced;
    Log::ClearHistory();
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace vr360::fuzz
