// The browser build's std::to_chars for float and double is compat::ToChars: it must write what
// the standard one writes here (the log lines and script replies that print numbers compare
// those texts).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "engine/StdCompat.h"

namespace vr360 {
namespace {

template <class T>
std::string Standard(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

template <class T>
std::string Compat(T value) {
    char buffer[64];
    const auto result = compat::ToChars(buffer, buffer + sizeof buffer, value);
    EXPECT_EQ(result.ec, std::errc());
    return std::string(buffer, result.ptr);
}

// Values at the turns between fixed and scientific notation, and the special ones.
TEST(StdCompat, ToCharsWritesTheStandardTextAtTheEdges) {
    const double cases[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 10.0, 100.0, 1e5, 123456.0, 1e6, 1234567.0,
                            1e15, 1e16, 1e17, 1e20, 1.5e20, 1e21, 1e22, 0.001, 0.0001, 0.00012, 0.000123,
                            1e-5, 1.5e-5, 1.23e-5, 1e-7, 1e-300, 1.7976931348623157e308, 4.9e-324,
                            3.141592653589793, 2.718281828459045, 1.0 / 3.0, 9.999999999999999e22,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), -45.0, 359.99, -0.25};
    for (double value : cases) {
        EXPECT_EQ(Compat(value), Standard(value)) << "double " << Standard(value);
        const auto single = static_cast<float>(value);
        EXPECT_EQ(Compat(single), Standard(single)) << "float " << Standard(single);
    }
}

// Random bit patterns cover digit counts and exponents the table does not.
TEST(StdCompat, ToCharsWritesTheStandardTextForRandomValues) {
    std::mt19937_64 random(25);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double asDouble;
        std::memcpy(&asDouble, &bits, sizeof asDouble);
        float asFloat;
        const auto low = static_cast<std::uint32_t>(bits);
        std::memcpy(&asFloat, &low, sizeof asFloat);
        if (!std::isnan(asDouble)) ASSERT_EQ(Compat(asDouble), Standard(asDouble));
        if (!std::isnan(asFloat)) ASSERT_EQ(Compat(asFloat), Standard(asFloat));
        // Angles as the spin log prints them.
        const float angle = std::uniform_real_distribution<float>(-360.0f, 360.0f)(random);
        ASSERT_EQ(Compat(angle), Standard(angle));
    }
}

TEST(StdCompat, ToCharsReportsATooSmallBuffer) {
    char buffer[4];
    const auto result = compat::ToChars(buffer, buffer + sizeof buffer, 3.14159);
    EXPECT_EQ(result.ec, std::errc::value_too_large);
    EXPECT_EQ(result.ptr, buffer + sizeof buffer);
}

}  // namespace
}  // namespace vr360
