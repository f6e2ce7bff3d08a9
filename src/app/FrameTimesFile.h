#pragma once
// `--frame-times FILE`: one line per frame, "WORK START": the wall-clock milliseconds of the
// frame's work up to the GPU having drawn it (glFinish after the swap; not the pacing sleep) and
// when the frame began, in ms since the start; and
// "# AT script line N: TEXT" inside the frame in which a script command begins, so a benchmark
// can cut the run into spans. Lines go through stdio's buffer: a frame costs one formatted write
// to memory.
//
// Threads: main thread only. The file is closed when the object goes.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vr360 {

class FrameTimesFile {
public:
    FrameTimesFile() = default;
    FrameTimesFile(const FrameTimesFile&) = delete;
    FrameTimesFile& operator=(const FrameTimesFile&) = delete;
    ~FrameTimesFile();

    // False when the file cannot be made.
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return mFile != nullptr; }
    void Frame(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end);
    void Mark(int lineNumber, const std::string& line);

private:
    std::FILE* mFile = nullptr;
    std::chrono::steady_clock::time_point mOpened;
};

}  // namespace vr360
