/*
 * Appends plain text lines through stdio, with every start time counted from the moment Open ran;
 * until Open has succeeded, Frame and Mark do nothing.
 */
#include "app/FrameTimesFile.h"

namespace vr360 {
namespace {
double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
}  // namespace

FrameTimesFile::~FrameTimesFile() {
    if (mFile) std::fclose(mFile);
}

bool FrameTimesFile::Open(const std::filesystem::path& path) {
    mFile = std::fopen(path.string().c_str(), "w");
    mOpened = std::chrono::steady_clock::now();
    return mFile != nullptr;
}

void FrameTimesFile::Frame(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
    if (!mFile) return;
    // Work first, then start: a frame begun 1.5 s after Open that took 4.2 ms gives "4.200
    // 1500.000".
    std::fprintf(mFile, "%.3f %.3f\n", Milliseconds(end - start), Milliseconds(start - mOpened));
}

void FrameTimesFile::Mark(int lineNumber, const std::string& line) {
    if (!mFile) return;
    // The leading # tells these lines from the frames' number pairs.
    std::fprintf(mFile, "# %.3f script line %d: %s\n", Milliseconds(std::chrono::steady_clock::now() - mOpened),
                 lineNumber, line.c_str());
}

}  // namespace vr360
