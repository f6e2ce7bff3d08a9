// What vr360 loads before anything plays: the menu and the library commands start without the
// movie library (libmpv and the codecs it brings), which is loaded when the first movie opens.
// The dynamic loader's own trace (LD_DEBUG=files) names every library a run opens.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

namespace vr360 {
namespace {

TEST(StartUpLibraries, TheMenuAndTheLibraryCommandsOpenNoMovieLibrary) {
    test::TempDir data;
    test::EnvGuard env{{"LD_DEBUG", "SDL_VIDEODRIVER"}};
    setenv("LD_DEBUG", "files", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::vector<std::vector<std::string>> runs{
        {"installed", "--data-dir", data.Path().string()},
        {"--offscreen", "--fixed-step", "--frames", "3", "--data-dir", data.Path().string()},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front());
        const test::ProcessResult r = test::RunProcess(test::BuildArtifact("src/vr360"), args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("libc.so"), std::string::npos) << "the loader's trace is missing";
        EXPECT_EQ(r.output.find("libmpv"), std::string::npos) << "libmpv was loaded before anything played";
    }
}

}  // namespace
}  // namespace vr360
