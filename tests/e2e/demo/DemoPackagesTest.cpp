// The demo catalogue's packages as the app reads them: each zip passes the app's extractor under
// its package rules and the safe-name rule, holds one directory named like the zip, and its
// manifests keep the formats the players read (slideshow manifest; hotspot manifests of the
// tour, linked both ways). The
// photos are 2:1 panoramas with the compass where a viewer expects it, each its own; the music
// is a file SDL2_mixer plays.

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoFiles.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/ZipExtractor.h"
#include "package/PackageRules.h"
#include "server/demo/DemoContent.h"
#include "support/TempDir.h"

namespace vr360 {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where a direction lies in an equirectangular photo, worked out here on its own: the centre
// column faces heading 0 (north), columns grow as the heading turns right, the top row is up.
int Column(float headingDegrees, int width) {
    float u = 0.5f + headingDegrees / 360.0f;
    u -= std::floor(u);
    return static_cast<int>(u * width) % width;
}
int Row(float elevationDegrees, int height) { return static_cast<int>((0.5f - elevationDegrees / 180.0f) * height); }

struct Package {
    std::string zipName;
    fs::path dir;  // the extracted package directory (the zip's name without ".zip")
    json manifest;
};

class DemoPackages : public ::testing::Test {
protected:
    // A failure here fails every test of the suite (an assertion in SetUpTestSuite would only
    // skip them).
    static void SetUpTestSuite() {
        root = new test::TempDir();
        packages = new std::vector<Package>();
        setupError = new std::string(ReadPackages());
    }
    static std::string ReadPackages() {
        server::demo::DemoContentOptions options;
        options.size = server::demo::DemoSize::Small;
        options.showProgress = false;
        const auto made = server::demo::EnsureDemoContent(root->Path() / "demo", options);
        if (!made.ok) return made.error;
        for (const auto& entry : fs::directory_iterator(root->Path() / "demo/packages")) {
            const std::string zip = entry.path().filename().string();
            const fs::path into = root->Path() / "installed" / entry.path().stem();
            // Under the same rules as the app's installs.
            const ZipExtractResult extracted = ZipExtractor::Extract(entry.path(), into, PackageRules::ExtractOptions(root->Path(), {}));
            if (!extracted.ok) return zip + ": " + extracted.entry + " " + extracted.error;
            // One top-level directory, named like the zip without ".zip".
            std::vector<std::string> top;
            for (const auto& t : fs::directory_iterator(into)) top.push_back(t.path().filename().string());
            if (top != std::vector<std::string>{entry.path().stem().string()})
                return zip + " does not hold one directory named " + entry.path().stem().string();
            Package package{zip, into / entry.path().stem(), {}};
            const std::string text = test::ReadBytes(package.dir / "Slideshow.json");
            if (text.empty()) return zip + " has no Slideshow.json";
            package.manifest = json::parse(text, nullptr, false);
            if (package.manifest.is_discarded()) return zip + ": Slideshow.json is not JSON";
            packages->push_back(std::move(package));
        }
        if (packages->size() != 13u) return std::to_string(packages->size()) + " packages, not 13";
        return {};
    }
    void SetUp() override { ASSERT_TRUE(setupError->empty()) << *setupError; }
    static void TearDownTestSuite() {
        delete packages;
        delete root;
        delete setupError;
    }

    // The file a manifest names, after the app's safe-name rule.
    static fs::path Named(const Package& package, const json& name) {
        EXPECT_TRUE(name.is_string()) << package.zipName;
        const std::string text = name.is_string() ? name.get<std::string>() : "";
        auto path = SafeName::JoinRelative(package.dir, text);
        EXPECT_TRUE(path) << package.zipName << ": unsafe name " << text;
        EXPECT_TRUE(path && fs::is_regular_file(*path)) << package.zipName << ": " << text << " is missing";
        return path.value_or(fs::path());
    }

    static bool IsStereo(const Package& p) { return p.zipName == "depth-slideshow.zip"; }

    static inline test::TempDir* root = nullptr;
    static inline std::vector<Package>* packages = nullptr;
    static inline std::string* setupError = nullptr;
};

TEST_F(DemoPackages, SlideshowManifestsListJpegPanoramasInOrder) {
    int slideshows = 0;
    for (const Package& p : *packages) {
        const json& m = p.manifest;
        ASSERT_TRUE(m.is_array() && !m.empty()) << p.zipName;
        ASSERT_TRUE(m[0].contains("img") && m[0]["img"].is_array() && !m[0]["img"].empty()) << p.zipName;
        std::vector<long long> orders;
        for (const json& img : m[0]["img"]) {
            ASSERT_TRUE(img.is_object()) << p.zipName;
            // Read with the number rule of the manifests: an integer token, no decimal point.
            ASSERT_TRUE(img.contains("orderNumber") && img["orderNumber"].is_number_integer()) << p.zipName;
            orders.push_back(img["orderNumber"].get<long long>());
            if (img.contains("photoTitle")) {
                EXPECT_TRUE(img["photoTitle"].is_string()) << p.zipName;
            }
            const auto size = test::JpegSize(test::ReadBytes(Named(p, img["fileName"])));
            ASSERT_TRUE(size) << p.zipName << ": " << img["fileName"] << " is not a JPEG";
            // A stereo photo is a top-bottom frame of two 2:1 pictures.
            EXPECT_EQ(size->first, (IsStereo(p) ? 1 : 2) * size->second) << p.zipName;
        }
        // Order numbers 1, 2, 3 ... without gaps, as a tour needs.
        for (std::size_t i = 0; i < orders.size(); ++i) EXPECT_EQ(orders[i], static_cast<long long>(i + 1)) << p.zipName;
        // Every further element names the music; the last one counts.
        for (std::size_t k = 1; k < m.size(); ++k) Named(p, m[k]["musicName"]);
        if (m.size() > 1) {
            ++slideshows;
            EXPECT_EQ(m[0]["img"].size(), 5u) << p.zipName;
        }
    }
    EXPECT_EQ(slideshows, 1);
}

TEST_F(DemoPackages, TheMusicIsAFileSdlMixerPlays) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    int found = 0;
    for (const Package& p : *packages) {
        if (p.manifest.size() < 2) continue;
        const std::string bytes = test::ReadBytes(Named(p, p.manifest.back()["musicName"]));
        Mix_Music* music = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        ASSERT_NE(music, nullptr) << Mix_GetError();
        EXPECT_GT(Mix_MusicDuration(music), 5.0);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // Not silence.
        int loud = 0;
        const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
        for (Uint32 i = 0; i < chunk->alen / 2; ++i) loud += std::abs(samples[i]) > 2000;
        EXPECT_GT(loud, 1000);
        Mix_FreeChunk(chunk);
        Mix_FreeMusic(music);
        ++found;
    }
    Mix_CloseAudio();
    SDL_Quit();
    EXPECT_EQ(found, 1);
}

TEST_F(DemoPackages, TourPhotosAreLinkedBothWaysByHotspotsWithIcons) {
    int tours = 0;
    for (const Package& p : *packages) {
        const json& images = p.manifest[0]["img"];
        std::set<std::string> photos;
        for (const json& img : images) photos.insert(img["fileName"].get<std::string>());
        std::set<std::pair<std::string, std::string>> links;
        bool any = false;
        for (const json& img : images) {
            if (!img.contains("jsonName")) continue;
            any = true;
            const std::string from = img["fileName"].get<std::string>();
            const json hotspots = json::parse(test::ReadBytes(Named(p, img["jsonName"])));
            ASSERT_TRUE(hotspots.is_array() && !hotspots.empty()) << p.zipName << " " << from;
            for (const json& h : hotspots) {
                for (const char* key : {"hotspot_ath", "hotspot_atv", "hotspot_depth"})
                    ASSERT_TRUE(h.contains(key) && h[key].is_number_float()) << p.zipName << " " << from << ": " << key
                                                                             << " must be written with a decimal point";
                const std::string icon = test::ReadBytes(Named(p, h["hotspotFileName"]));
                EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n") << p.zipName;
                ASSERT_TRUE(h["trigger_events"].is_array()) << p.zipName;
                std::string target;
                for (const json& trigger : h["trigger_events"]) {
                    ASSERT_TRUE(trigger["onClick"].is_array());
                    for (const json& action : trigger["onClick"]) {
                        ASSERT_TRUE(action["action"].is_string() && action["params"].is_array());
                        if (action["action"] != "pagemove") continue;
                        for (const json& param : action["params"]) target = param.at("transitionFileName").get<std::string>();
                    }
                }
                EXPECT_TRUE(photos.count(target)) << p.zipName << ": " << from << " leads to " << target;
                EXPECT_NE(target, from);
                links.insert({from, target});

                // The photo shows a sign where the hotspot stands (heading ath; atv below the horizon).
                int w = 0, hgt = 0;
                const std::string rgb = test::DecodeJpegRgb(test::ReadBytes(p.dir / from), w, hgt);
                ASSERT_FALSE(rgb.empty());
                const float ath = h["hotspot_ath"].get<float>(), atv = h["hotspot_atv"].get<float>();
                auto pixel = [&](float heading) {
                    const int x = Column(heading, w);
                    const int y = Row(-atv, hgt);
                    const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                    return std::array<int, 3>{static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                                              static_cast<unsigned char>(rgb[at + 2])};
                };
                // Beside it: 12 degrees on, clear of the sign and of the grid lines every 30 degrees.
                const auto sign = pixel(ath), beside = pixel(ath + 12);
                EXPECT_GT(std::abs(sign[0] - beside[0]) + std::abs(sign[1] - beside[1]) + std::abs(sign[2] - beside[2]), 60)
                    << p.zipName << " " << from << ": no sign at heading " << ath;
            }
        }
        if (!any) continue;
        ++tours;
        EXPECT_EQ(photos.size(), 3u);
        std::set<std::string> reached;
        for (const auto& [from, to] : links) {
            EXPECT_TRUE(links.count({to, from})) << p.zipName << ": " << from << " -> " << to << " has no way back";
            reached.insert(to);
        }
        EXPECT_EQ(reached, photos) << p.zipName << ": a photo no hotspot reaches";
    }
    EXPECT_EQ(tours, 1);
}

// How many near-white pixels (a letter, a grid line) lie within `halfDegrees` of a direction.
int WhiteNear(const std::string& rgb, int w, int h, float heading, float elevation, float halfDegrees) {
    const int cx = Column(heading, w), cy = Row(elevation, h);
    const int r = std::max(1, static_cast<int>(halfDegrees * w / 360.0f));
    int count = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int dx = -r; dx <= r; ++dx) {
            const int x = ((cx + dx) % w + w) % w;
            const auto* p = reinterpret_cast<const unsigned char*>(&rgb[(static_cast<std::size_t>(y) * w + x) * 3]);
            count += p[0] > 235 && p[1] > 235 && p[2] > 235;
        }
    return count;
}

TEST_F(DemoPackages, PhotosShowTheCompassAtItsHeadingsAndDifferFromEachOther) {
    std::vector<std::string> pictures;
    int w = 0, h = 0;
    for (const Package& p : *packages)
        for (const json& img : p.manifest[0]["img"]) {
            std::string rgb = test::DecodeJpegRgb(test::ReadBytes(p.dir / img["fileName"].get<std::string>()), w, h);
            ASSERT_FALSE(rgb.empty());
            if (IsStereo(p)) continue;  // lanterns stand all round (StereoPhotosDifferBetweenTheEyesOnlyInPlace)
            // N at the centre, E a quarter turn to the right, S at the seam, W to the left; the
            // letters stand just above the horizon, and between them there is only landscape.
            for (float heading : {0.0f, 90.0f, 180.0f, -90.0f})
                EXPECT_GT(WhiteNear(rgb, w, h, heading, 8.0f, 1.5f), 0) << p.zipName << ": no letter at heading " << heading;
            for (float heading : {45.0f, -45.0f, 135.0f})
                EXPECT_EQ(WhiteNear(rgb, w, h, heading, 8.0f, 1.5f), 0) << p.zipName << ": something white at " << heading;
            // East to the right of north, west to the left: the W is the much wider letter.
            EXPECT_GT(WhiteNear(rgb, w, h, -90.0f, 8.0f, 5.0f), WhiteNear(rgb, w, h, 90.0f, 8.0f, 5.0f) * 5 / 4)
                << p.zipName << ": east and west are swapped";
            pictures.push_back(rgb);
        }
    ASSERT_EQ(pictures.size(), 5u + 3u + 10u);

    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            double difference = 0;
            for (std::size_t i = 0; i < pictures[a].size(); i += 7)
                difference += std::abs(static_cast<unsigned char>(pictures[a][i]) - static_cast<unsigned char>(pictures[b][i]));
            difference /= pictures[a].size() / 7.0;
            EXPECT_GT(difference, 12.0) << "photos " << a << " and " << b << " look alike";
        }
}


// The stereo slideshow's photos: the top (left eye) and bottom (right eye) halves have the same
// far background, row for row in the sky, and differ where the lanterns stand: each nearer
// lantern lies further right in the left eye's picture.
TEST_F(DemoPackages, StereoPhotosDifferBetweenTheEyesOnlyInPlace) {
    int stereo = 0;
    for (const Package& p : *packages) {
        if (!IsStereo(p)) continue;
        for (const json& img : p.manifest[0]["img"]) {
            ++stereo;
            int w = 0, h = 0;
            const std::string rgb = test::DecodeJpegRgb(test::ReadBytes(p.dir / img["fileName"].get<std::string>()), w, h);
            ASSERT_FALSE(rgb.empty());
            const std::size_t half = rgb.size() / 2;
            const auto meanDifference = [&](int fromRow, int toRow) {
                double sum = 0;
                for (int y = fromRow; y < toRow; ++y)
                    for (int x = 0; x < w * 3; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * w * 3 + x;
                        sum += std::abs(static_cast<unsigned char>(rgb[i]) - static_cast<unsigned char>(rgb[half + i]));
                    }
                return sum / ((toRow - fromRow) * w * 3.0);
            };
            const int eye = h / 2;
            EXPECT_LT(meanDifference(eye / 20, eye / 6), 1.5) << img["fileName"] << ": the sky differs between the eyes";
            EXPECT_GT(meanDifference(eye * 4 / 10, eye * 6 / 10), 2.0) << img["fileName"] << ": the eyes see the lanterns alike";
        }
    }
    EXPECT_EQ(stereo, 3);
}

}  // namespace
}  // namespace vr360
