/*
 * Builds the demo catalogue on disk and publishes it as one directory. EnsureDemoContent decides
 * between reuse, refusal and making, clears leftovers, then hands a locked staging directory to
 * Generate and renames the result into place. Generate runs the movie threads beside a pool that
 * draws the photos; the zip packages come after the photos because they are built from the encoded
 * photo bytes held in memory. The threads share the card file map, the photo slots and the
 * progress counters, and each reports failure through an error string. The catalogue file and then
 * the marker are written last, once the threads are joined.
 */
#include "server/demo/DemoContent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "server/demo/DemoMovie.h"
#include "server/demo/HlsWriter.h"
#include "server/demo/DemoPlan.h"
#include "server/demo/HotspotIcon.h"
#include "server/demo/ImageFiles.h"
#include "server/demo/MusicSynth.h"
#include "server/demo/PackageZip.h"
#include "server/demo/StereoMovie.h"
#include "server/demo/StereoPainter.h"

namespace vr360::server::demo {

const char* const kDemoMarkerFile = ".vr360-demo";

namespace fs = std::filesystem;

namespace {

constexpr int kPhotoQuality = 88;
constexpr int kThumbnailQuality = 85;
constexpr const char* kCatalogueFile = "catalogue.json";

// The output dimensions and lengths for one DemoSize. SizesFor fills it by position, so a field
// added or moved here has to be added or moved in both of its return lines.
struct Sizes {
    int photoWidth, photoHeight, thumbWidth, thumbHeight, iconSize;
    MovieSettings movie;
    double musicSeconds;
    // The stereo movies: one eye's 360° picture this wide, and their frames.
    int stereoEyeWidth, stereoFramesPerSecond, stereoFrameCount;
};

Sizes SizesFor(DemoSize size) {
    // The last values are frames per second and frame count: 30 frames at 15 per second make two
    // seconds here, and in the full set 300 frames at 30 make ten seconds and 150 make five.
    if (size == DemoSize::Small) return {512, 256, 256, 128, 64, MovieSettings{480, 240, 15, 30}, 8.0, 240, 15, 30};
    return {4096, 2048, 512, 256, 256, MovieSettings{3840, 1920, 30, 300}, 24.0, 2048, 30, 150};
}

MovieSettings StereoSettings(const Sizes& sizes, const StereoMoviePlan& movie) {
    return StereoMovieSettings(movie, sizes.stereoEyeWidth, sizes.stereoFramesPerSecond, sizes.stereoFrameCount);
}

// A photo of the plan: a stereo photo as a top-bottom frame of two half-size eye pictures
// (its card shows the left eye's), any other as one panorama.
struct PaintedPhoto {
    Raster picture;
    Raster card;
};
PaintedPhoto PaintPhoto(const PhotoPlan& photo, const Sizes& sizes, const TextPainter& text) {
    if (!photo.stereo) {
        Raster picture = PaintPanorama(photo.theme, sizes.photoWidth, sizes.photoHeight, text);
        Raster card = picture;
        return {std::move(picture), std::move(card)};
    }
    // Both eyes are painted from this one background, so they differ only by what PaintForEye does
    // with the depth. At full size it is 2048x1024, half the 4096x2048 of a plain photo.
    const Raster background = PaintPanorama(photo.theme, sizes.photoWidth / 2, sizes.photoHeight / 2, text);
    Raster left = PaintForEye(background, photo.depth, StereoEye::Left, text);
    const Raster right = PaintForEye(background, photo.depth, StereoEye::Right, text);
    Raster frame = ComposeStereoFrame(left, right, {StereoLayout::TopBottom, SphereCoverage::Full360});
    // The left eye is moved out only now, after the frame has been composed from it.
    return {std::move(frame), std::move(left)};
}

// The making's progress: one line on stderr, rewritten in place, when stderr is a terminal,
// and the share done for a caller that shows it.
class ProgressLine {
public:
    ProgressLine(bool showLine, std::function<void(float)> onProgress, int photos, int frames, int packages)
        : mShowLine(showLine && isatty(STDERR_FILENO)), mOnProgress(std::move(onProgress)), mPhotos(photos),
          mFrames(frames), mPackages(packages) {}
    ~ProgressLine() {
        // The progress line is written without a newline; this ends it so that later output starts
        // on a fresh line.
        if (mPrinted) std::fputc('\n', stderr);
    }
    // Worker threads raise these counters without the mutex and then call Show, which reads them.
    std::atomic<int> photos{0}, frames{0}, packages{0};

    // Reports the present counts to the callback and the terminal. The mutex is held during the
    // callback, so calls to it never overlap, and a slow callback makes unforced calls from other
    // threads skip their report rather than queue.
    void Show(bool force = false) {
        if (!mShowLine && !mOnProgress) return;
        // A forced call waits for its turn: the last one reports the end.
        std::unique_lock lock(mMutex, std::defer_lock);
        if (force) {
            lock.lock();
        } else if (!lock.try_lock()) {
            // Another thread is reporting. Dropping this report loses nothing lasting, because the
            // counters are already raised and a later report reads them.
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // At most one unforced report per 100 ms. mShown lets the first one through, since mLast
        // holds no real time until then.
        if (!force && mShown && now - mLast < std::chrono::milliseconds(100)) return;
        mLast = now;
        mShown = true;
        if (mOnProgress) {
            // The three counts weigh alike: photos and movie frames are made side by side, the
            // packages after the photos.
            const float share = (Share(photos, mPhotos) + Share(frames, mFrames) + Share(packages, mPackages)) / 3.0f;
            // Keeps the reported share from going down. With half the photos, half the frames and
            // no packages done it is (0.5 + 0.5 + 0) / 3, about 0.33.
            mDone = std::max(mDone, share);
            mOnProgress(mDone);
        }
        if (!mShowLine) return;
        mPrinted = true;
        std::fprintf(stderr, "\rmaking the demo catalogue: photos %d/%d, movie frames %d/%d, packages %d/%d ",
                     photos.load(), mPhotos, frames.load(), mFrames, packages.load(), mPackages);
        std::fflush(stderr);
    }

private:
    static float Share(const std::atomic<int>& done, int total) {
        // A part with nothing to make counts as complete; as 0 it would keep the total from
        // reaching 1, and it would also divide by zero.
        return total > 0 ? std::clamp(static_cast<float>(done.load()) / static_cast<float>(total), 0.0f, 1.0f) : 1.0f;
    }

    bool mShowLine;
    std::function<void(float)> mOnProgress;
    int mPhotos, mFrames, mPackages;
    std::mutex mMutex;
    std::chrono::steady_clock::time_point mLast{};
    bool mShown = false;
    bool mPrinted = false;
    float mDone = 0.0f;
};

// Replaces the file with the given bytes. Failures to open, write or flush all leave the stream in
// a failed state, so one test after close covers them; testing before close would miss an error in
// the final flush.
bool WriteFile(const fs::path& file, const Bytes& bytes, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file that cannot be opened gives an empty string, which IsFinished then finds unequal to the
// marker text.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// Flushes every file and directory under `root` to the disk, so that the rename that
// publishes the catalogue never lands before its files do.
bool SyncTree(const fs::path& root, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> paths;
    // When listing fails, increment sets ec and the loop stops, so the list may be cut short; ec
    // is tested below before any of it is used.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) paths.push_back(it->path());
    // The walk does not yield the root itself, yet the root's own entries need flushing too.
    paths.push_back(root);
    if (ec) {
        error = "cannot list " + root.string() + ": " + ec.message();
        return false;
    }
    for (const fs::path& p : paths) {
        // Read-only is enough for fsync, and it is a mode in which directories can be opened as
        // well as files.
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            error = "cannot flush " + p.string();
            return false;
        }
        ::close(fd);
    }
    return true;
}

// The middle half of a panorama (heading -90..90, elevation -45..45), scaled to a card.
Raster CardPicture(const Raster& panorama, int width, int height) {
    // For a 512x256 panorama this takes columns 128 to 383 and rows 64 to 191, a 256x128 cut-out.
    // The row copies below count three bytes to a pixel.
    const int w = panorama.Width() / 2, h = panorama.Height() / 2, x0 = panorama.Width() / 4, y0 = panorama.Height() / 4;
    Raster middle(w, h);
    for (int y = 0; y < h; ++y)
        std::copy_n(&panorama.Bytes()[(static_cast<std::size_t>(y0 + y) * panorama.Width() + x0) * 3],
                    static_cast<std::size_t>(w) * 3, &middle.Bytes()[static_cast<std::size_t>(y) * w * 3]);
    return Raster::Downscaled(middle, width, height);
}

// Runs job(i) for i in [0, count) on all cores; the first error wins.
template <typename Job>
bool RunParallel(std::size_t count, Job job, std::string& error) {
    std::atomic<std::size_t> next{0};
    std::mutex errorMutex;
    std::string firstError;
    auto worker = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            std::string e;
            if (!job(i, e)) {
                std::lock_guard lock(errorMutex);
                if (firstError.empty()) firstError = e;
            }
        }
    };
    // hardware_concurrency may return 0, hence the lower bound of 1; there are also no more
    // threads than jobs. With 16 cores and 4 jobs this gives 4 threads.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(count, 1));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself a worker, so a single job starts no thread
    // at all.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    // Overwrites the caller's string, with an empty one on success. A caller must therefore not
    // pass in an error it still needs.
    error = firstError;
    return firstError.empty();
}

// The result is an array whose first element holds the image list and whose second, present only
// when the package has music, holds the music name. Images are numbered from 1 in plan order, and
// ordered_json keeps the keys in the order written here.
nlohmann::ordered_json SlideshowManifest(const PackagePlan& package) {
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    int order = 1;
    for (const PackagePhoto& photo : package.photos) {
        nlohmann::ordered_json image = {{"fileName", photo.fileName}, {"orderNumber", order++}, {"photoTitle", photo.photoTitle}};
        if (!photo.jsonName.empty()) image["jsonName"] = photo.jsonName;
        images.push_back(image);
    }
    nlohmann::ordered_json manifest = nlohmann::ordered_json::array();
    manifest.push_back({{"img", images}});
    if (!package.musicName.empty()) manifest.push_back({{"musicName", package.musicName}});
    return manifest;
}

nlohmann::ordered_json HotspotManifest(const PackagePhoto& photo) {
    nlohmann::ordered_json hotspots = nlohmann::ordered_json::array();
    for (const HotspotPlan& h : photo.hotspots) {
        // Headings are written from 0 to 360; a depth of 0.0 puts the hotspot just inside the photo sphere.
        const double heading = h.headingDegrees < 0 ? h.headingDegrees + 360.0 : h.headingDegrees;
        nlohmann::ordered_json action = {{"action", "pagemove"},
                                         {"params", nlohmann::ordered_json::array({{{"transitionFileName", h.targetFile}}})}};
        hotspots.push_back({{"fileName", photo.fileName},
                            {"hotspotFileName", h.iconFile},
                            {"hotspot_ath", heading},
                            {"hotspot_atv", static_cast<double>(h.belowHorizonDegrees)},
                            {"hotspot_depth", 0.0},
                            {"trigger_events", nlohmann::ordered_json::array({{{"onClick", nlohmann::ordered_json::array({action})}}})}});
    }
    return hotspots;
}

// JSON text as the packages carry it; floating-point values always keep their ".0".
std::string ManifestText(const nlohmann::ordered_json& json) { return json.dump(2) + "\n"; }

// Fills an existing staging directory and returns an empty string on success, else the first error
// found. It does not clean up after a failure; the caller removes the staging directory.
std::string Generate(const fs::path& staging, const DemoContentOptions& options) {
    const DemoSize size = options.size;
    const DemoPlan& plan = TheDemoPlan();
    const Sizes sizes = SizesFor(size);
    std::error_code ec;
    for (const char* sub : {"thumbnails", "videos", "packages"}) {
        fs::create_directories(staging / sub, ec);
        if (ec) return "cannot create " + (staging / sub).string() + ": " + ec.message();
    }
    // Only the main movie and the stereo movies count towards progress; the half-size copy reports
    // no frames. At full size two stereo movies would give 300 + 2 * 150 = 600.
    const int movieFrames = sizes.movie.frameCount + static_cast<int>(plan.stereoMovies.size()) * sizes.stereoFrameCount;
    ProgressLine progress(options.showProgress, options.onProgress, static_cast<int>(plan.photos.size()), movieFrames,
                          static_cast<int>(plan.packages.size()));
    progress.Show(true);

    // Which photo makes which card pictures.
    std::map<std::string, std::vector<std::string>> cardFiles;  // photo key -> thumbnail paths
    for (const ChannelPlan& channel : plan.channels)
        for (const ContentPlan& content : channel.contents)
            cardFiles[content.thumbnailKey].push_back("thumbnails/content-" + content.fields[1].second + ".jpg");

    // The movie, on its own thread (its encoder has threads of its own), while the photos draw.
    std::string movieError;
    // This thread reports through movieError, which nothing else reads until the thread is joined.
    std::thread movieThread([&] {
        TextPainter text;
        const fs::path file = staging / plan.moviePath;
        std::error_code dirError;
        fs::create_directories(file.parent_path(), dirError);
        if (!WriteDemoMovie(file, sizes.movie, plan.movieBackground, text,
                            [&, last = 0](int done) mutable {
                                // The encoder reports a running total, while the counter is shared
                                // by all the movies, so only the growth is added: a report of 10
                                // after one of 4 adds 6.
                                progress.frames += done - last;
                                last = done;
                                progress.Show();
                            },
                            movieError))
            return;
        // The stream: the movie itself and a half-size copy, each a rendition.
        MovieSettings half = sizes.movie;
        // 3840x1920 becomes 1920x960, and the small 480x240 becomes 240x120.
        half.width /= 2;
        half.height /= 2;
        const fs::path stream = (staging / plan.streamPath).parent_path();
        const fs::path halfFile = stream / "half.mp4";
        fs::create_directories(stream, dirError);
        if (!WriteDemoMovie(halfFile, half, plan.movieBackground, text, [](int) {}, movieError)) return;
        if (!WriteHls(stream, {{file, sizes.movie.width, sizes.movie.height}, {halfFile, half.width, half.height}}, 2, movieError))
            return;
        // The half-size file was only input for the stream, so it does not stay in the catalogue.
        // The full-size movie does.
        fs::remove(halfFile, dirError);
        const Raster still = DemoMovieStill(sizes.movie, plan.movieBackground, text);
        std::optional<Bytes> jpeg = EncodeJpeg(CardPicture(still, sizes.thumbWidth, sizes.thumbHeight), kThumbnailQuality, movieError);
        if (!jpeg) return;
        if (auto cards = cardFiles.find("movie"); cards != cardFiles.end())
            for (const std::string& card : cards->second)
                if (!WriteFile(staging / card, *jpeg, movieError)) return;
    });

    // The stereo movies, each on a thread of its own.
    std::vector<std::string> stereoErrors(plan.stereoMovies.size());
    std::vector<std::thread> stereoThreads;
    for (std::size_t i = 0; i < plan.stereoMovies.size(); ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs.
        stereoThreads.emplace_back([&, i] {
            TextPainter text;
            const StereoMoviePlan& movie = plan.stereoMovies[i];
            const MovieSettings settings = StereoSettings(sizes, movie);
            std::string& e = stereoErrors[i];
            if (!WriteStereoMovie(staging / movie.path, settings, movie, text,
                                  [&, last = 0](int done) mutable {
                                      progress.frames += done - last;
                                      last = done;
                                      progress.Show();
                                  },
                                  e))
                return;
            const Raster still = StereoMovieStill(settings, movie, text);
            std::optional<Bytes> jpeg = EncodeJpeg(CardPicture(still, sizes.thumbWidth, sizes.thumbHeight), kThumbnailQuality, e);
            if (!jpeg) return;
            // Card keys count from 1: the first stereo movie, index 0, looks for "stereo-movie-1".
            if (auto cards = cardFiles.find("stereo-movie-" + std::to_string(i + 1)); cards != cardFiles.end())
                for (const std::string& card : cards->second)
                    if (!WriteFile(staging / card, *jpeg, e)) return;
        });
    }

    std::map<std::string, Bytes> photoBytes;
    // Indexing creates an empty slot for each key. Inserting from the workers would change the
    // map's structure under other threads; filling existing slots does not.
    for (const PhotoPlan& photo : plan.photos) photoBytes[photo.key];
    std::string error;
    // From the start of the movie threads to their joins below, failures are kept in variables
    // rather than returned: destroying a std::thread that is still joinable ends the process.
    const bool photosOk = RunParallel(
        plan.photos.size(),
        [&](std::size_t i, std::string& e) {
            // One painter per worker thread, reused for the photos that thread draws and never
            // shared between threads.
            thread_local TextPainter text;
            const PhotoPlan& photo = plan.photos[i];
            const PaintedPhoto painted = PaintPhoto(photo, sizes, text);
            std::optional<Bytes> jpeg = EncodeJpeg(painted.picture, kPhotoQuality, e);
            if (!jpeg) return false;
            photoBytes.at(photo.key) = std::move(*jpeg);  // each key has its own slot, made before
            if (auto cards = cardFiles.find(photo.key); cards != cardFiles.end()) {
                std::optional<Bytes> card = EncodeJpeg(CardPicture(painted.card, sizes.thumbWidth, sizes.thumbHeight), kThumbnailQuality, e);
                if (!card) return false;
                for (const std::string& file : cards->second)
                    if (!WriteFile(staging / file, *card, e)) return false;
            }
            ++progress.photos;
            progress.Show();
            return true;
        },
        error);
    // The channel cards run only after the photos succeed, since RunParallel would otherwise
    // overwrite the photo error.
    if (photosOk) {
        RunParallel(
            plan.channels.size(),
            [&](std::size_t i, std::string& e) {
                thread_local TextPainter text;
                // Painted at four times the card size: a 512x256 card starts as 2048x1024,
                // CardPicture keeps the middle 1024x512, and that is halved in each direction.
                const Raster picture = PaintPanorama(plan.channels[i].thumbnail, sizes.thumbWidth * 4, sizes.thumbHeight * 4, text);
                std::optional<Bytes> jpeg = EncodeJpeg(CardPicture(picture, sizes.thumbWidth, sizes.thumbHeight), kThumbnailQuality, e);
                return jpeg && WriteFile(staging / ("thumbnails/channel-" + plan.channels[i].fields[0].second + ".jpg"), *jpeg, e);
            },
            error);
    }
    if (error.empty()) {
        // Made once and only read by the packages, which point to these bytes instead of copying
        // them.
        const Bytes music = SynthesiseMusicWav(sizes.musicSeconds);
        RunParallel(
            plan.packages.size(),
            [&](std::size_t i, std::string& e) {
                const PackagePlan& package = plan.packages[i];
                const std::string dir = package.dirName + "/";
                std::vector<Bytes> texts;  // kept alive until the zip is written
                // The zip entries point into this vector, so it must not reallocate as it grows.
                // The reserve covers the slideshow manifest, at most one hotspot manifest per
                // photo and one picture per icon: 3 photos and 2 icons need room for 6. Anything
                // else stored here must be added to the sum.
                texts.reserve(1 + package.photos.size() + package.icons.size());
                // The first entry is the package's folder itself, which has no bytes.
                std::vector<ZipEntry> entries{{dir, nullptr, false}};
                texts.push_back(TextBytes(ManifestText(SlideshowManifest(package))));
                entries.push_back({dir + "Slideshow.json", &texts.back(), true});
                for (const PackagePhoto& photo : package.photos) {
                    // Points at the JPEG made in the photo step, so packages that use the same
                    // photo share one copy in memory. at() throws on a key the plan's photos do
                    // not have.
                    entries.push_back({dir + photo.fileName, &photoBytes.at(photo.photoKey), false});
                    if (!photo.jsonName.empty()) {
                        texts.push_back(TextBytes(ManifestText(HotspotManifest(photo))));
                        entries.push_back({dir + photo.jsonName, &texts.back(), true});
                    }
                }
                for (const IconPlan& icon : package.icons) {
                    std::optional<Bytes> png = EncodePng(PaintHotspotIconRgba(sizes.iconSize, icon.colour), sizes.iconSize, sizes.iconSize, e);
                    if (!png) return false;
                    texts.push_back(std::move(*png));
                    entries.push_back({dir + icon.fileName, &texts.back(), false});
                }
                if (!package.musicName.empty()) entries.push_back({dir + package.musicName, &music, true});
                if (!WritePackageZip(staging / package.zipPath, entries, e)) return false;
                ++progress.packages;
                progress.Show();
                return true;
            },
            error);
    }
    // Joined even when the photos or packages failed, because these threads use local variables by
    // reference. Only after the joins can their errors be read and their files measured.
    movieThread.join();
    for (std::thread& thread : stereoThreads) thread.join();
    // Forced, so the final counts are reported even if the last update was under 100 ms ago.
    progress.Show(true);
    if (!error.empty()) return error;
    if (!movieError.empty()) return movieError;
    for (const std::string& stereoError : stereoErrors)
        if (!stereoError.empty()) return stereoError;

    // The catalogue last, with the sizes of the files it names.
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    for (const ChannelPlan& channel : plan.channels) {
        nlohmann::ordered_json c = nlohmann::ordered_json::object();
        // Fields are copied as the plan gives them, except the thumbnail address, which becomes
        // the path written above from the channel's first field.
        for (const auto& [key, value] : channel.fields)
            c[key] = key == "thumbnail_url" ? "thumbnails/channel-" + channel.fields[0].second + ".jpg" : value;
        nlohmann::ordered_json contents = nlohmann::ordered_json::array();
        for (const ContentPlan& content : channel.contents) {
            nlohmann::ordered_json item = nlohmann::ordered_json::object();
            for (const auto& [key, value] : content.fields) {
                if (key == "thumbnail_url") {
                    item[key] = "thumbnails/content-" + content.fields[1].second + ".jpg";
                } else if (key == "file_size") {
                    // Sizes are stored as text: a file of 1048576 bytes gives "1048576". Content
                    // that names no file gets an empty string, not "0".
                    const auto bytes = content.fileSizeOf.empty() ? 0 : fs::file_size(staging / content.fileSizeOf, ec);
                    if (ec) return "cannot read " + content.fileSizeOf + ": " + ec.message();
                    item[key] = content.fileSizeOf.empty() ? "" : std::to_string(bytes);
                } else {
                    item[key] = value;
                }
            }
            contents.push_back(item);
        }
        c["contents"] = contents;
        channels.push_back(c);
    }
    nlohmann::ordered_json catalogue = {{"channels", channels}};
    if (!WriteFile(staging / kCatalogueFile, TextBytes(catalogue.dump(2) + "\n"), error)) return error;
    // The first flush puts the content on disk before the marker exists, so a crash cannot leave a
    // marker beside files that were never stored. The second flush, after the marker, stores the
    // marker and its directory entry.
    if (!SyncTree(staging, error)) return error;
    if (!WriteFile(staging / kDemoMarkerFile, TextBytes(DemoMarkerText(size)), error)) return error;
    if (!SyncTree(staging, error)) return error;
    return {};
}

// Both files are required and the marker text must match exactly, so a catalogue of the other
// size, or one with another number in its marker, counts as unfinished.
bool IsFinished(const fs::path& dir, DemoSize size) {
    std::error_code ec;
    return fs::is_regular_file(dir / kCatalogueFile, ec) && ReadText(dir / kDemoMarkerFile) == DemoMarkerText(size);
}

// Looks only for the marker's presence, whatever its text. This tells a demo directory that may be
// replaced, even one of another size, from a directory with other content.
bool HasMarker(const fs::path& dir) {
    std::error_code ec;
    return fs::exists(dir / kDemoMarkerFile, ec);
}

// A run holds an exclusive flock(2) on its staging directory from just after creating it until
// it returns (the kernel drops it when the process dies, however it dies). The number in a
// name says which process made it, but a number can be reused by another process or belong to
// a process of another PID namespace that shares the directory: only the lock tells for sure
// that a run is still writing there.
class DirectoryLock {
public:
    explicit DirectoryLock(const fs::path& dir) {
        // O_NOFOLLOW refuses a symbolic link in the last part of the path, and O_CLOEXEC keeps a
        // program started meanwhile from inheriting the descriptor and with it the lock.
        mFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for that run to end.
        // Held() is then false, as it also is when the directory could not be opened.
        if (mFd >= 0 && ::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~DirectoryLock() {
        // Closing the descriptor releases the lock. A copied object would close the same
        // descriptor a second time, which is why copying is disabled.
        if (mFd >= 0) ::close(mFd);
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool Held() const { return mFd >= 0; }

private:
    int mFd = -1;
};

// Removes "DIR.partial-PID" and "DIR.old-PID" directories whose process is gone and whose lock
// nobody holds. The number is checked first: it covers the moment between a run creating its
// staging directory and locking it.
void SweepLeftovers(const fs::path& dir) {
    std::error_code ec;
    const std::string name = dir.filename().string();
    // A bare relative name has an empty parent path, which stands for the current directory.
    for (const auto& entry : fs::directory_iterator(dir.parent_path().empty() ? "." : dir.parent_path(), ec)) {
        const std::string other = entry.path().filename().string();
        for (const std::string& prefix : {name + ".partial-", name + ".old-"}) {
            if (other.rfind(prefix, 0) != 0) continue;
            const std::string pidText = other.substr(prefix.size());
            char* end = nullptr;
            const long pid = std::strtol(pidText.c_str(), &end, 10);
            // The rest of the name must be one positive number. For a directory called "demo",
            // "demo.partial-4711" qualifies, while "demo.partial-47x" and "demo.partial-" are left
            // alone.
            if (pidText.empty() || *end != '\0' || pid <= 0) continue;
            // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH
            // means it is gone; EPERM means it runs under another user. This process's own number
            // is skipped, as EnsureDemoContent clears that staging directory itself.
            if (pid != getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::error_code typeError;
                // symlink_status looks at the entry itself, not at what a link points to. An entry
                // that is not a directory can never be locked here, so the failed lock does not
                // spare it.
                const bool isDirectory = fs::is_directory(fs::symlink_status(entry.path(), typeError));
                const DirectoryLock lock(entry.path());
                if (isDirectory && !lock.Held()) continue;  // a run is writing there
                std::error_code removeError;
                fs::remove_all(entry.path(), removeError);
                if (!removeError) Log::Info("demo catalogue: removed the unfinished " + entry.path().string());
            }
        }
    }
}

// These words go into the marker text as well as the log, so changing one makes existing
// catalogues of that size count as unfinished.
std::string DescribeSize(DemoSize size) { return size == DemoSize::Small ? "small" : "full"; }

}  // namespace

// The number moves on when the plan gains content (2: the "Depth" channel), so that a catalogue
// made by an earlier version is made again rather than reused.
std::string DemoMarkerText(DemoSize size) { return "vr360 demo catalogue 3 " + DescribeSize(size) + "\n"; }

DemoSize DemoSizeFromEnvironment() {
    const char* value = std::getenv("VR360_DEMO_CONTENT_SIZE");
    // The comparison is exact, so "Small" or an unset variable gives the full size.
    return value && std::string(value) == "small" ? DemoSize::Small : DemoSize::Full;
}

bool IsDemoContentFinished(const fs::path& dir, DemoSize size) { return IsFinished(dir, size); }

DemoContentResult EnsureDemoContent(const fs::path& target, const DemoContentOptions& options) {
    DemoContentResult result;
    if (target.empty()) {
        result.error = "no directory given";
        return result;
    }
    const fs::path dir = fs::absolute(target).lexically_normal();
    // A path such as "/data/demo/" keeps its final slash when normalised and has no file name; its
    // parent path is "/data/demo". Without this step the suffixes added below would name entries
    // inside the directory instead of beside it.
    const fs::path cleanDir = dir.has_filename() ? dir : dir.parent_path();
    if (IsFinished(cleanDir, options.size)) {
        result.ok = result.reused = true;
        return result;
    }
    std::error_code ec;
    const bool exists = fs::exists(cleanDir, ec);
    if (exists && !fs::is_directory(cleanDir, ec)) {
        result.error = cleanDir.string() + " is not a directory";
        return result;
    }
    // Refuses only a non-empty directory that the caller does not own and that has no marker. An
    // empty directory, or a demo catalogue of another size, goes on to be replaced.
    if (exists && !options.ownsDirectory && !HasMarker(cleanDir) && !fs::is_empty(cleanDir, ec)) {
        result.error = cleanDir.string() + " is not empty and holds no demo catalogue; name a new directory";
        return result;
    }
    fs::create_directories(cleanDir.parent_path(), ec);
    SweepLeftovers(cleanDir);

    const std::string pid = std::to_string(getpid());
    // Kept beside the target so that both are normally on one filesystem, which rename needs.
    const fs::path staging = cleanDir.string() + ".partial-" + pid;
    // Clears what an earlier process with the same number may have left, which the sweep passes
    // over. create_directory then sets ec afresh, so only its outcome is tested.
    fs::remove_all(staging, ec);
    fs::create_directory(staging, ec);
    if (ec) {
        result.error = "cannot create " + staging.string() + ": " + ec.message();
        return result;
    }
    // Held until this returns, across the rename that publishes the directory.
    const DirectoryLock stagingLock(staging);
    const auto started = std::chrono::steady_clock::now();
    Log::Info("demo catalogue: making it in " + cleanDir.string() + " (" + DescribeSize(options.size) + " size)");
    if (std::string error = Generate(staging, options); !error.empty()) {
        fs::remove_all(staging, ec);
        result.error = error;
        return result;
    }

    // Publish: the finished staging directory takes the place of DIR, unless another process
    // has finished one meanwhile (then that one stays, untouched under whoever reads it).
    if (IsFinished(cleanDir, options.size)) {
        fs::remove_all(staging, ec);
        result.ok = result.reused = true;
        return result;
    }
    const fs::path old = cleanDir.string() + ".old-" + pid;
    // A directory cannot be renamed over one that has content, so the present one is moved aside
    // first.
    if (fs::exists(cleanDir, ec)) fs::rename(cleanDir, old, ec);
    if (ec) {
        fs::remove_all(staging, ec);
        result.error = "cannot move the old " + cleanDir.string() + " aside: " + ec.message();
        return result;
    }
    fs::rename(staging, cleanDir, ec);
    if (ec) {
        // A separate error code, so that the clean-up does not replace the rename's error, which
        // the message below still needs.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        if (IsFinished(cleanDir, options.size)) {  // another process finished first
            fs::remove_all(old, ignored);
            result.ok = result.reused = true;
            return result;
        }
        result.error = "cannot move the catalogue into " + cleanDir.string() + ": " + ec.message();
        return result;
    }
    // Done only after the new catalogue is in place. A failure here does not change the result;
    // what remains carries the ".old-" name that a later run's sweep looks for.
    fs::remove_all(old, ec);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Log::Info("demo catalogue: ready in " + cleanDir.string() + " after " + std::to_string(ms) + " ms");
    result.ok = true;
    return result;
}

}  // namespace vr360::server::demo
