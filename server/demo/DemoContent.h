#pragma once
// DemoContent: writes the demo catalogue into a directory, once. The catalogue is made on this
// machine from DemoPlan (nothing is downloaded): catalogue.json, card thumbnails, the 360 movie
// (H.264 MP4, offered for streaming and for download) and the zip packages of the slideshow,
// the tour and the single views, with their manifests, music and hotspot icons.
//
// Done once: a finished catalogue carries the marker file ".vr360-demo" (written last), and a
// later call that finds it with the same size reuses it. Everything is written into a staging
// directory next to DIR ("DIR.partial-PID") and renamed into place only when complete, so a
// run that is killed half-way never leaves a DIR that looks finished; its staging directory is
// swept by the next run. A run holds a lock on its staging directory while it writes, and the
// sweep takes only directories whose process is gone and whose lock nobody holds. A DIR that holds something else is never touched unless the caller
// owns it (the app's own directory in its data directory).
//
// The same plan and size give the same bytes: drawing and encoding depend on nothing but the
// plan (the video encoder runs a fixed number of threads). Photos are drawn on all cores.
//
// Threads: one call at a time per DIR in a process; two processes that race for the same DIR
// both end with one finished catalogue. Blocks until done (seconds at full size).

#include <filesystem>
#include <functional>
#include <string>

namespace vr360::server::demo {

enum class DemoSize {
    Full,   // 4096x2048 photos, a ten-second 3840x1920 movie
    Small,  // tiny photos and a two-second movie, for tests
};

struct DemoContentOptions {
    DemoSize size = DemoSize::Full;
    // True when DIR belongs to the caller: a DIR without the marker is replaced instead of refused.
    bool ownsDirectory = false;
    // A progress line on stderr, when stderr is a terminal.
    bool showProgress = true;
    // Told the share done (0 to 1, never less than it was told before) from the generating
    // threads, one call at a time, at most every 100 ms and once at the end; not called when
    // a finished catalogue is reused. For a screen that shows the making.
    std::function<void(float done)> onProgress;
};

struct DemoContentResult {
    bool ok = false;
    bool reused = false;  // the finished catalogue was already there
    std::string error;
};

// Small when the environment variable VR360_DEMO_CONTENT_SIZE is "small", else Full.
DemoSize DemoSizeFromEnvironment();

DemoContentResult EnsureDemoContent(const std::filesystem::path& dir, const DemoContentOptions& options = {});

// True when DIR holds a finished catalogue of this size (EnsureDemoContent would reuse it).
bool IsDemoContentFinished(const std::filesystem::path& dir, DemoSize size);

// The marker file's name and its text for a size (what a finished catalogue holds).
extern const char* const kDemoMarkerFile;
std::string DemoMarkerText(DemoSize size);

}  // namespace vr360::server::demo
