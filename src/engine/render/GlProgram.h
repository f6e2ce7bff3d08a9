#pragma once
// GlProgram: compiles and links a GL program from vertex and fragment sources, for every part of
// the engine that draws with its own shaders (the named shaders, the stereo lens pass).
//
// Threads: main thread, with a GL context current. A stage that does not compile or a program
// that does not link is logged as an error naming `name`; the result is then 0.

#include <cstdint>
#include <string>

namespace vr360 {

std::uint32_t BuildGlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);

// Programs linked so far in this process, for tests and benchmarks that check when linking
// happens (in the frame that builds a scene, not in the frames that show it).
std::uint64_t GlProgramsLinked();

}  // namespace vr360
