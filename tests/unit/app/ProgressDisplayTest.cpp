// The command line's progress: a plain line per tenth off a terminal, one redrawn line on it.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/ProgressDisplay.h"

namespace vr360 {
namespace {

std::string Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, n);
    return text;
}

TEST(ProgressDisplay, OffATerminalEachTenthIsOneLineHoweverTheReadingsFall) {
    std::FILE* file = std::tmpfile();
    ProgressDisplay progress(file, false);
    const std::int64_t total = 2'000'000;
    // Many readings within a tenth, a jump over several, and the same reading twice.
    for (const std::int64_t at : {0, 1000, 150'000, 190'000, 250'000, 250'000, 1'330'000, 1'999'999, 2'000'000}) {
        progress.Update(static_cast<std::uint64_t>(at), total);
    }
    progress.Finish();
    // Each line's share is that of the bytes it names, not the tenth that was crossed.
    EXPECT_EQ(Written(file),
              "downloading: 0% (0 B of 2.0 MB)\n"
              "downloading: 12% (250.0 kB of 2.0 MB)\n"
              "downloading: 66% (1.3 MB of 2.0 MB)\n"
              "downloading: 99% (2.0 MB of 2.0 MB)\n"
              "downloading: 100% (2.0 MB of 2.0 MB)\n");
    std::fclose(file);
}

TEST(ProgressDisplay, OnATerminalOneLineIsRedrawnWithBarBytesAndEndsOnFinish) {
    std::FILE* file = std::tmpfile();
    ProgressDisplay progress(file, true);
    progress.Update(0, 1'000'000);
    progress.Update(1'000'000, 1'000'000);
    progress.Finish();
    const std::string text = Written(file);
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.front(), '\r');
    EXPECT_NE(text.find("[########################] 100%  1.0 MB / 1.0 MB"), std::string::npos) << text;
    std::fclose(file);
}

}  // namespace
}  // namespace vr360
