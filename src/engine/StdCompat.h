#pragma once
// The C++20 library parts that the browser build's standard library lacks, under their standard
// names. The browser build compiles with emscripten's libc++ 13, which has coroutines only as
// <experimental/coroutine>, no <stop_token> or std::jthread, and no floating-point
// std::from_chars / std::to_chars. Sources include this header in place of <coroutine>,
// <stop_token>, <thread> (for jthread) and <charconv>, and write std:: as usual: with GCC's
// library (the native build) the header only includes the standard headers, so native code
// compiles as it is; with the old libc++ it supplies the missing names in namespace std (the
// coroutine types from std::experimental, a small stop_token/stop_source/jthread, and the
// floating-point conversions through fast_float and snprintf with the standard's results).
// Once the browser build's library has them, the lower half goes and the header can too.
//
// Threads: as the standard types (stop_source and stop_token may be shared across threads).
// Ownership: stop_source and stop_token share their stop state. Failure: as the standard
// functions (from_chars and to_chars report through their result's ec).

#include <version>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace vr360::compat {

template <class T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>) {
        return std::strtof(text, nullptr);
    } else {
        return std::strtod(text, nullptr);
    }
}

// The shortest text that reads back as the same value, in fixed or scientific notation,
// whichever is shorter (fixed on a tie), as std::to_chars(first, last, value) writes it: the
// old library's std::to_chars for float and double below. Compiled in every build so that the
// native tests compare it with the standard one.
template <class T>
std::to_chars_result ToChars(char* first, char* last, T value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
    } else {
        // The fewest significant digits that read back exactly.
        constexpr int kMaxDigits = std::is_same_v<T, float> ? 9 : 17;
        char scientific[64];
        int digits = 1;
        for (; digits < kMaxDigits; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
            if (ReadBack<T>(scientific) == value) break;
        }
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
        // "-d.ddde+XX": the digits without the point, and the exponent.
        const char* at = scientific;
        const bool negative = *at == '-';
        if (negative) ++at;
        std::string mantissa;
        for (; *at && *at != 'e'; ++at) {
            if (*at != '.') mantissa += *at;
        }
        const int exponent = std::atoi(at + 1);
        std::string fixed;
        if (exponent < 0) {
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + mantissa;
        } else if (exponent + 1 >= static_cast<int>(mantissa.size())) {
            // A whole number: the standard writes its exact digits, not the shortest ones
            // padded with zeros (the same length).
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
            fixed = whole;
        } else {
            fixed = mantissa.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    mantissa.substr(static_cast<std::size_t>(exponent + 1));
        }
        char expText[16];
        std::snprintf(expText, sizeof expText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        std::string sci = mantissa.substr(0, 1);
        if (mantissa.size() > 1) sci += "." + mantissa.substr(1);
        sci += expText;
        text = (negative ? "-" : "") + (fixed.size() <= sci.size() ? fixed : sci);
    }
    if (static_cast<std::ptrdiff_t>(text.size()) > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

}  // namespace vr360::compat

#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 14000

#include <coroutine>
#include <stop_token>
#include <thread>

#else

#include <atomic>
#include <concepts>
#include <experimental/coroutine>
#include <memory>
#include <thread>
#include <utility>

#include <fast_float/fast_float.h>

// Standard names that the standard library of the browser build lacks; nothing here exists in
// that library, so nothing is redefined.
namespace std {

using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

struct nostopstate_t {
    explicit nostopstate_t() = default;
};
inline constexpr nostopstate_t nostopstate{};

class stop_source;

// Without stop callbacks: nothing in the tree registers one.
class stop_token {
public:
    stop_token() noexcept = default;
    bool stop_requested() const noexcept { return mState && mState->load(std::memory_order_acquire); }
    bool stop_possible() const noexcept { return static_cast<bool>(mState); }
    friend bool operator==(const stop_token& a, const stop_token& b) noexcept { return a.mState == b.mState; }
    void swap(stop_token& other) noexcept { mState.swap(other.mState); }

private:
    friend class stop_source;
    explicit stop_token(std::shared_ptr<std::atomic<bool>> state) noexcept : mState(std::move(state)) {}
    std::shared_ptr<std::atomic<bool>> mState;
};

class stop_source {
public:
    stop_source() : mState(std::make_shared<std::atomic<bool>>(false)) {}
    explicit stop_source(nostopstate_t) noexcept {}
    // True when this call made the request (none was made before).
    bool request_stop() noexcept { return mState && !mState->exchange(true, std::memory_order_acq_rel); }
    stop_token get_token() const noexcept { return stop_token(mState); }
    bool stop_requested() const noexcept { return mState && mState->load(std::memory_order_acquire); }
    bool stop_possible() const noexcept { return static_cast<bool>(mState); }
    friend bool operator==(const stop_source& a, const stop_source& b) noexcept { return a.mState == b.mState; }
    void swap(stop_source& other) noexcept { mState.swap(other.mState); }

private:
    std::shared_ptr<std::atomic<bool>> mState;
};

// A thread that asks its function to stop and joins when destroyed.
class jthread {
public:
    using id = std::thread::id;
    jthread() noexcept : mStop(nostopstate) {}
    template <class Fn, class... Args>
        requires(!std::same_as<std::remove_cvref_t<Fn>, jthread>)
    explicit jthread(Fn&& fn, Args&&... args) {
        if constexpr (std::is_invocable_v<std::decay_t<Fn>, stop_token, std::decay_t<Args>...>) {
            mThread = std::thread(std::forward<Fn>(fn), mStop.get_token(), std::forward<Args>(args)...);
        } else {
            mThread = std::thread(std::forward<Fn>(fn), std::forward<Args>(args)...);
        }
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (this != &other) {
            StopAndJoin();
            mThread = std::move(other.mThread);
            mStop = std::move(other.mStop);
        }
        return *this;
    }
    ~jthread() { StopAndJoin(); }

    bool joinable() const noexcept { return mThread.joinable(); }
    void join() { mThread.join(); }
    void detach() { mThread.detach(); }
    id get_id() const noexcept { return mThread.get_id(); }
    stop_source get_stop_source() noexcept { return mStop; }
    stop_token get_stop_token() const noexcept { return mStop.get_token(); }
    bool request_stop() noexcept { return mStop.request_stop(); }

private:
    void StopAndJoin() {
        if (mThread.joinable()) {
            mStop.request_stop();
            mThread.join();
        }
    }
    stop_source mStop;
    std::thread mThread;
};

namespace vr360_compat {

inline fast_float::chars_format FastFloatFormat(chars_format fmt) {
    switch (fmt) {
        case chars_format::scientific: return fast_float::chars_format::scientific;
        case chars_format::fixed: return fast_float::chars_format::fixed;
        default: return fast_float::chars_format::general;
    }
}

template <class T>
from_chars_result FromChars(const char* first, const char* last, T& value, chars_format fmt) {
    const auto result = fast_float::from_chars(first, last, value, FastFloatFormat(fmt));
    return {result.ptr, result.ec};
}

}  // namespace vr360_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
    return vr360_compat::FromChars(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
    return vr360_compat::FromChars(first, last, value, fmt);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return vr360::compat::ToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return vr360::compat::ToChars(first, last, value);
}

}  // namespace std

#endif
