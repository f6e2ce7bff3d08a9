/*
 * Builds the whole demo catalogue in memory as one constant value; no file is read or written
 * here. MakePlan adds photos and packages first and the channels that offer them afterwards,
 * because the contents reuse the zip and movie paths set earlier. The parts refer to each other by
 * plain strings: a photo's key appears again in a package's photo list and as a content's
 * thumbnail key, and a path serves as download address and as the file to measure. Nothing checks
 * these strings, so a renamed key or path must be changed wherever it is spelled out.
 */
#include "server/demo/DemoPlan.h"

#include <cstdio>

#include "core/Constants.h"

namespace vr360::server::demo {
namespace {

constexpr const char* kContainer = "demo";
constexpr const char* kAuthor = "vr360 demo studio";

// Lets a theme be written as a single expression inside the tables below. Members not set here,
// such as signs, keep their defaults, and the tour adds its signs afterwards. No two themes in
// this plan share a seed.
PanoramaTheme Theme(std::string name, std::string caption, Rgb skyTop, Rgb skyHorizon, Rgb groundFar, Rgb groundNear,
                    Rgb hills, unsigned seed) {
    PanoramaTheme t;
    t.name = std::move(name);
    t.caption = std::move(caption);
    t.skyTop = skyTop;
    t.skyHorizon = skyHorizon;
    t.groundFar = groundFar;
    t.groundNear = groundNear;
    t.hills = hills;
    t.seed = seed;
    return t;
}

// The fields of a content, in the order the records list them; file_size and thumbnail_url
// are filled in when the files exist.
Fields Content(const std::string& channelId, const std::string& contentId, const std::string& title,
               const std::string& author, const std::string& order, const std::string& downloadUrl,
               const std::string& mark, const std::string& playTime, const std::string& playType,
               const std::string& summary, const std::string& streamingUrl) {
    // The eleven parameters are all strings, so the compiler cannot notice two that are swapped;
    // keep the calls in step with the parameter list. Numbers and flags are stored as text too.
    // The layout starts as "360" with stereoscopic "0", which suits the flat contents; stereo ones
    // pass through WithLayout afterwards.
    return {{"channel_id", channelId},   {"content_id", contentId},   {"thumbnail_url", ""},
            {"title", title},            {"author", author},          {"dimention_type", "360"},
            {"disp_order", order},       {"download_url", downloadUrl}, {"file_size", ""},
            {"mark", mark},              {"open_date", "2026-01-01 00:00:00"},
            {"close_date", "2030-12-31 23:59:59"}, {"play_time", playTime}, {"play_type", playType},
            {"regist_date", "2026-01-01 00:00:00"}, {"stereoscopic", "0"}, {"summary", summary},
            {"streaming_url", streamingUrl}, {"container", kContainer}};
}

// The id given here must equal the channel id passed to Content for each content of the channel;
// both are written by hand.
Fields Channel(const std::string& id, const std::string& title, const std::string& summary, const std::string& order) {
    return {{"channel_id", id}, {"thumbnail_url", ""}, {"title", title}, {"summary", summary}, {"disp_order", order}};
}

// `fields` with the layout fields set.
Fields WithLayout(Fields fields, const std::string& stereoscopic, const std::string& dimentionType) {
    // `fields` is the function's own copy, changed in place, so the order of the fields stays as
    // Content made it. A key that is not in the list is not added, so the two names must match
    // Content's spelling exactly, "dimention_type" included.
    for (auto& [key, value] : fields) {
        if (key == "stereoscopic") value = stereoscopic;
        if (key == "dimention_type") value = dimentionType;
    }
    return fields;
}

// Lanterns in a ring about the viewer at the given distances, one every `step` degrees from
// `firstHeading`, each labelled with its distance, in warm colours that repeat (so that only
// depth tells them apart).
std::vector<DepthObject> LanternRing(float firstHeading, float step, const std::vector<float>& distances, float elevation) {
    const Rgb colours[3] = {{250, 190, 70}, {240, 120, 60}, {250, 230, 150}};
    std::vector<DepthObject> out;
    // The number of distances decides how many lanterns there are and so how far round the ring
    // reaches: the last one stands at firstHeading + step * (count - 1). Headings are not wrapped,
    // so callers choose values that stay between -180 and 180.
    for (std::size_t i = 0; i < distances.size(); ++i) {
        char label[16];
        // %g drops needless zeros: 1.5f becomes "1.5 M" and 4 becomes "4 M". snprintf cuts a label
        // that would not fit in 16 characters, the closing zero included.
        std::snprintf(label, sizeof label, "%g M", distances[i]);
        // The fourth value grows with the distance, but more slowly than it: 0.228 at 1.2 m and
        // 0.58 at 10 m. Colours repeat every three lanterns, so numbers 0, 3 and 6 look alike.
        out.push_back({firstHeading + step * static_cast<float>(i), elevation, distances[i], 0.18f + 0.04f * distances[i],
                       colours[i % 3], label});
    }
    return out;
}

// A single 360-degree photo as a "picture" package: a tour of one place, without hotspots.
struct SingleView {
    // The slug names everything made from the view: photo key, zip, directory and picture file.
    // `author` stands last with a default, so a table row may leave it out.
    std::string contentId, slug, title, summary, order, mark;
    PanoramaTheme theme;
    std::string author = kAuthor;
};

// Packages and movies are built as locals and copied into the plan, and the locals stay in use for
// their paths further down. A change made to a local after its push_back does not reach the plan,
// so each must be complete before it is added.
DemoPlan MakePlan() {
    DemoPlan plan;

    // The movie: dusk over a harbour; the moving buoy and the second counter are drawn per frame.
    plan.movieBackground = Theme("HARBOUR LIGHTS", "vr360 demo movie", {18, 24, 64}, {236, 128, 84}, {30, 52, 78},
                                 {10, 22, 40}, {40, 36, 60}, 11);
    // Content 101 uses this path for download, streaming and file size alike; the stream path
    // below belongs to content 204 alone.
    plan.moviePath = "videos/harbour-lights.mp4";
    plan.streamPath = "videos/harbour-stream/master.m3u8";

    // The slideshow: five views along a cliff path.
    const char* cliffNames[5] = {"SUNRISE POINT", "LIGHTHOUSE", "SEAL COVE", "CLIFF MEADOW", "NOON BEACH"};
    // The names, titles, skies and grounds are parallel arrays read with the same index; a sixth
    // view needs a row in each, a higher loop limit and a new "of 5" in the caption.
    const char* cliffTitles[5] = {"Sunrise point", "The lighthouse", "Seal cove", "Cliff meadow", "The beach at noon"};
    const Rgb cliffSkies[5][2] = {{{70, 60, 140}, {250, 170, 110}},
                                  {{60, 110, 190}, {240, 210, 170}},
                                  {{40, 120, 210}, {180, 220, 240}},
                                  {{30, 110, 220}, {170, 215, 245}},
                                  {{20, 100, 230}, {200, 235, 255}}};
    const Rgb cliffGround[5][2] = {{{90, 80, 70}, {50, 40, 36}},
                                   {{40, 90, 120}, {20, 50, 70}},
                                   {{30, 110, 140}, {110, 100, 90}},
                                   {{80, 140, 60}, {40, 90, 30}},
                                   {{230, 210, 160}, {200, 180, 130}}};
    PackagePlan slideshow;
    slideshow.zipPath = "packages/coastal-morning.zip";
    slideshow.dirName = "coastal-morning";
    slideshow.musicName = "morning-guitar.wav";
    // Counting from 0 while keys and captions count from 1: i = 0 gives "coastal-1", "photo 1 of
    // 5" and seed 21, i = 4 gives "coastal-5" and seed 25.
    for (int i = 0; i < 5; ++i) {
        const std::string key = "coastal-" + std::to_string(i + 1);
        // The hills' red rises by 20 per photo, from 60 to 140, within a byte. The cast is needed
        // because braces do not allow an int variable to narrow silently. Each PhotoPlan written
        // with two values stays a flat photo, since stereo defaults to false.
        plan.photos.push_back({key, Theme(cliffNames[i], "Coastal morning - photo " + std::to_string(i + 1) + " of 5",
                                          cliffSkies[i][0], cliffSkies[i][1], cliffGround[i][0], cliffGround[i][1],
                                          {static_cast<std::uint8_t>(60 + 20 * i), 70, 60}, 21 + i)});
        // The empty manifest name and empty list mean a photo without hotspots; the picture file
        // is the key plus ".jpg".
        slideshow.photos.push_back({key + ".jpg", key, cliffTitles[i], "", {}});
    }
    plan.packages.push_back(slideshow);

    // The tour: three places of an old town, each linked to the other two, both ways.
    const Rgb squareColour{40, 110, 220}, fountainColour{30, 160, 120}, towerColour{210, 90, 50};
    PackagePlan tour;
    tour.zipPath = "packages/old-town-tour.zip";
    tour.dirName = "old-town-tour";
    // The icons take the same three colours as the signs painted into the panoramas, so a hotspot
    // and the sign at its place match.
    tour.icons = {{"to-square.png", squareColour}, {"to-fountain.png", fountainColour}, {"to-tower.png", towerColour}};
    struct Place {
        std::string key, name, title;
        Rgb top, horizon, far, near, hills;
        std::vector<HotspotPlan> links;
    };
    // A link's target must be the key of another place plus ".jpg", and its icon one of
    // tour.icons. Headings belong to the photo the link stands in: the square sees the fountain at
    // 45, and the fountain sees the square at -135, the opposite direction.
    const std::vector<Place> places = {
        {"tour-square", "MARKET SQUARE", "Market square", {90, 140, 210}, {230, 220, 200}, {150, 120, 100}, {110, 90, 80},
         {170, 150, 130}, {{45, 15, "tour-fountain.jpg", "to-fountain.png"}, {-60, 15, "tour-tower.jpg", "to-tower.png"}}},
        {"tour-fountain", "FOUNTAIN COURT", "Fountain court", {70, 130, 200}, {200, 230, 230}, {120, 130, 120},
         {80, 100, 90}, {100, 140, 110}, {{-135, 15, "tour-square.jpg", "to-square.png"}, {60, 15, "tour-tower.jpg", "to-tower.png"}}},
        {"tour-tower", "CLOCK TOWER", "The clock tower", {110, 120, 190}, {240, 200, 170}, {140, 110, 90}, {100, 70, 60},
         {150, 100, 80}, {{150, 15, "tour-square.jpg", "to-square.png"}, {-120, 15, "tour-fountain.jpg", "to-fountain.png"}}},
    };
    // Each link is used twice, once as a sign painted into the picture and once as the hotspot
    // entry of the package, so the two cannot drift apart.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        PanoramaTheme theme = Theme(p.name, "Old town tour - place " + std::to_string(i + 1) + " of 3", p.top, p.horizon,
                                    p.far, p.near, p.hills, 31 + static_cast<unsigned>(i));
        for (const HotspotPlan& link : p.links) {
            // A target that is neither the square nor the fountain counts as the tower. A fourth
            // place would need a case of its own here, or its signs would read "TO THE TOWER".
            const bool toSquare = link.targetFile == "tour-square.jpg", toFountain = link.targetFile == "tour-fountain.jpg";
            // The plan counts degrees below the horizon as positive while a sign takes an
            // elevation, hence the minus: 15 below becomes -15.
            theme.signs.push_back({link.headingDegrees, -link.belowHorizonDegrees,
                                   toSquare ? "TO THE SQUARE" : toFountain ? "TO THE FOUNTAIN" : "TO THE TOWER",
                                   toSquare ? squareColour : toFountain ? fountainColour : towerColour});
        }
        // The theme is copied into the plan, so this has to come after the loop that adds the
        // signs.
        plan.photos.push_back({p.key, theme});
        tour.photos.push_back({p.key + ".jpg", p.key, p.title, p.key + ".json", p.links});
    }
    plan.packages.push_back(tour);

    // Single views for the other channels.
    const std::vector<SingleView> world = {
        {"201", "desert-dunes", "Desert dunes at noon",
         "Sand to every horizon under a white sun. Turn slowly: the ridges of the dunes run from north-east to "
         "south-west, and the only shade is your own.",
         "1", "NEW", Theme("DESERT DUNES", "Around the world - 1", {60, 120, 200}, {250, 230, 190}, {230, 180, 110},
                             {200, 140, 80}, {220, 160, 100}, 41)},
        {"202", "alpine-lake", "Alpine lake",
         "A still lake at two thousand metres, ringed by peaks that keep their snow into July.", "2", "",
         Theme("ALPINE LAKE", "Around the world - 2", {30, 90, 180}, {200, 225, 245}, {40, 110, 150}, {20, 60, 90},
               {110, 120, 140}, 42)},
        {"203", "northern-lights", "Northern lights over the fjord",
         "A clear winter night in the far north. Look up and to the north: the green curtains move slowly across the "
         "stars above the mountains of the fjord.",
         "3", "", Theme("NORTHERN LIGHTS", "Around the world - 3", {8, 20, 40}, {40, 160, 110}, {20, 30, 50},
                          {10, 14, 24}, {16, 24, 36}, 43)},
        {"205", "rice-terraces", "Rice terraces in the rain", "Green steps down the valley side, soft in the monsoon rain.",
         "5", "", Theme("RICE TERRACES", "Around the world - 5", {120, 130, 140}, {200, 205, 200}, {90, 160, 70},
                          {50, 110, 40}, {70, 120, 80}, 45)},
        {"206", "savanna-waterhole", "Savanna waterhole",
         "Late afternoon at the waterhole, when the animals come down to drink. Keep still and look east.", "6", "",
         Theme("SAVANNA", "Around the world - 6", {80, 140, 210}, {250, 210, 140}, {190, 160, 90}, {140, 110, 60},
               {120, 110, 70}, 46)},
        {"207", "glacier-cave", "Glacier cave", "Blue light through ice thousands of years old.", "7", "",
         Theme("GLACIER CAVE", "Around the world - 7", {20, 70, 130}, {140, 210, 240}, {170, 220, 240}, {90, 160, 210},
               {60, 130, 190}, 47)},
        {"208", "lavender-fields", "Lavender fields in July",
         "Rows of lavender in full bloom run towards the hills; the scent you will have to imagine.", "8", "",
         Theme("LAVENDER FIELDS", "Around the world - 8", {70, 120, 210}, {240, 220, 230}, {150, 110, 190},
               {110, 70, 160}, {120, 130, 110}, 48)},
        {"209", "rooftops-night", "Rooftops of the old city at night, seen from the bell tower",
         "Terracotta roofs, chimneys and a thousand lit windows, from the highest point of the old city an hour "
         "after sunset. The river is to the south.",
         "9", "", Theme("CITY ROOFTOPS", "Around the world - 9", {10, 14, 40}, {70, 60, 110}, {90, 60, 50},
                          {50, 30, 26}, {40, 30, 40}, 49)},
    };
    // The first row names its own author as the last value; the second leaves it out and gets
    // kAuthor. The Japanese texts go into the records as they stand in this source, so the file
    // has to stay UTF-8.
    const std::vector<SingleView> japan = {
        {"301", "kyoto-autumn", "京都の秋 — 紅葉の庭園",
         "静かな庭園に広がる紅葉。ゆっくりと見回して、池に映る秋の色を楽しんでください。", "1", "NEW",
         Theme("KYOTO AUTUMN", "Seasons of Japan - 1", {80, 120, 190}, {250, 200, 160}, {190, 70, 40}, {120, 40, 30},
               {170, 60, 30}, 51),
         "vr360 デモ"},
        {"302", "cherry-avenue", "Cherry blossom avenue",
         "Two rows of cherry trees in full bloom along the canal, a week in early April when the whole city comes out "
         "to walk under them.",
         "2", "", Theme("CHERRY BLOSSOM", "Seasons of Japan - 2", {110, 160, 230}, {250, 230, 240}, {230, 180, 200},
                          {150, 120, 110}, {240, 190, 210}, 52)},
    };
    // Adds the view's photo and its one-photo package to the plan and returns the zip's path:
    // "alpine-lake" gives "packages/alpine-lake.zip" with "alpine-lake.jpg" inside. It holds
    // `plan` by reference and has an effect on every call, so call it once per view; a second call
    // would add the same photo key again.
    auto singlePackage = [&plan](const SingleView& view) {
        const std::string key = view.slug;
        plan.photos.push_back({key, view.theme});
        PackagePlan package;
        package.zipPath = "packages/" + view.slug + ".zip";
        package.dirName = view.slug;
        package.photos.push_back({view.slug + ".jpg", key, view.title, "", {}});
        plan.packages.push_back(package);
        return package.zipPath;
    };

    // Channel 1: one of every play type.
    ChannelPlan start;
    // The id, like the display order, is passed as text; the three contents below repeat "1" as
    // their first argument.
    start.fields = Channel("1", "Start here",
                           "Three short pieces that show what vr360 plays: a 360 movie to stream or keep, a slideshow "
                           "with music, and a walk through an old town, place by place.",
                           "1");
    start.thumbnail = Theme("START HERE", "", {40, 80, 170}, {240, 170, 120}, {40, 60, 90}, {20, 30, 50}, {60, 50, 80}, 61);
    // Download and streaming address are the same mp4. "movie" is the special thumbnail key for
    // the harbour movie, not the key of a photo.
    start.contents.push_back(
        {Content("1", "101", "Harbour lights at dusk", kAuthor, "1", plan.moviePath, "NEW", "00:00:10",
                 Constants::FILE_TYPE_VIDEO,
                 "Ten seconds on the quay as the lamps come on. Look around: the orange buoy drifts from west to east "
                 "and the counter shows each second, so you can see the movie loop.",
                 plan.moviePath),
         "movie", plan.moviePath});
    // The streaming address is empty because a package is only downloaded. "coastal-1" must be one
    // of the keys the slideshow loop above has made.
    start.contents.push_back({Content("1", "102", "Coastal morning", kAuthor, "2", slideshow.zipPath, "", "",
                                      Constants::FILE_TYPE_SLIDESHOW,
                                      "Five views along the cliff path from sunrise to noon, with a quiet guitar loop. "
                                      "The photos change by themselves; the buttons step through them.",
                                      ""),
                              "coastal-1", slideshow.zipPath});
    // The thumbnail shows the square, which is also the first photo of the package and the place
    // where the summary starts the walk.
    start.contents.push_back({Content("1", "103", "Old town walking tour", kAuthor, "3", tour.zipPath, "", "",
                                      Constants::FILE_TYPE_PICTURE,
                                      "Start on the market square, walk to the fountain and on to the clock tower. Look "
                                      "for the round signs on the ground and select one to go there; every place leads "
                                      "back again.",
                                      ""),
                              "tour-square", tour.zipPath});
    // The channel is copied with its contents, so they all have to be added before this line.
    plan.channels.push_back(start);

    // Channel 2: nine contents, so that the list has pages.
    ChannelPlan worldChannel;
    worldChannel.fields = Channel("2", "Around the world in nine views",
                                  "Deserts, lakes, lights in the polar sky and a harbour camera: nine places to stand "
                                  "in for a moment.",
                                  "2");
    worldChannel.thumbnail =
        Theme("AROUND THE WORLD", "", {30, 100, 200}, {200, 230, 250}, {60, 130, 80}, {30, 80, 40}, {80, 110, 90}, 62);
    // Eight views come from the table and the ninth content, 204, is put in between, so ids,
    // display orders and list positions run together from 1 to 9.
    for (const SingleView& view : world) {
        // Also adds the photo and the package; the returned path becomes the download address and
        // the file whose size is recorded.
        const std::string zip = singlePackage(view);
        worldChannel.contents.push_back({Content("2", view.contentId, view.title, view.author, view.order, zip, view.mark,
                                                 "", Constants::FILE_TYPE_PICTURE, view.summary, ""),
                                         view.slug, zip});
        // Tied to the id of the third view: if 203 is renamed or removed, the stream disappears
        // from the channel without any error. The stream has no download address and no file to
        // measure, and shares the "movie" thumbnail with content 101.
        if (view.contentId == "203") {
            // The fourth: the harbour movie as a stream only (HLS, two renditions), nothing to
            // download.
            worldChannel.contents.push_back(
                {Content("2", "204", "Harbour camera (stream)", kAuthor, "4", "", "", "00:00:10", Constants::FILE_TYPE_VIDEO,
                         "The harbour camera, streamed: watch it straight from the server, nothing is stored on the "
                         "device.",
                         plan.streamPath),
                 "movie", ""});
        }
    }
    plan.channels.push_back(worldChannel);

    // Channel 3: seasons of Japan, one title in Japanese.
    ChannelPlan japanChannel;
    japanChannel.fields = Channel("3", "Seasons of Japan", "Autumn leaves in Kyoto and cherry blossom in spring.", "3");
    japanChannel.thumbnail =
        Theme("SEASONS OF JAPAN", "", {90, 130, 200}, {250, 210, 200}, {200, 90, 60}, {120, 50, 40}, {180, 80, 60}, 63);
    // Works like the loop for channel 2, but the channel id is a literal, so a copied loop needs
    // its own.
    for (const SingleView& view : japan) {
        const std::string zip = singlePackage(view);
        japanChannel.contents.push_back({Content("3", view.contentId, view.title, view.author, view.order, zip, view.mark,
                                                 "", Constants::FILE_TYPE_PICTURE, view.summary, ""),
                                         view.slug, zip});
    }
    plan.channels.push_back(japanChannel);

    // Channel 4: depth. Stereo content for the viewer: lanterns at several distances, painted
    // for each eye; hand-held shows the left eye's picture.
    StereoMoviePlan garden;
    garden.path = "videos/garden-lanterns.mp4";
    garden.layout = {StereoLayout::TopBottom, SphereCoverage::Full360};
    garden.background = Theme("LANTERN GARDEN", "Depth - stereo 360 movie", {14, 18, 50}, {90, 70, 120}, {30, 50, 40},
                              {14, 26, 20}, {24, 40, 34}, 71);
    // Eleven lanterns, 30 degrees apart, from -150 to 150; the spot straight behind the viewer
    // stays empty.
    garden.still = LanternRing(-150, 30, {1.5f, 2.5f, 4, 6, 10, 1.2f, 2, 3, 5, 8, 1.8f}, -4);
    garden.mover = {0, 2, 8, 0.3f, {120, 220, 255}, "COMING NEAR"};
    // The two limits enclose the distances of the standing lanterns, which run from 1.2 to 10
    // metres, and the 8 given for the mover.
    garden.nearestMeters = 0.9f;
    garden.farthestMeters = 12;
    // The place in this list is part of the thumbnail key: the garden is "stereo-movie-1" and the
    // canyon "stereo-movie-2". Changing the order would swap the two cards' pictures.
    plan.stereoMovies.push_back(garden);

    StereoMoviePlan canyon;
    canyon.path = "videos/canyon-180.mp4";
    canyon.layout = {StereoLayout::SideBySide, SphereCoverage::Front180};
    canyon.background = Theme("CANYON EDGE", "Depth - stereo 180 movie", {40, 90, 180}, {240, 200, 150}, {180, 100, 60},
                              {120, 60, 40}, {160, 80, 50}, 72);
    // Seven lanterns from -75 to 75, 25 degrees apart: a 180-degree picture covers only -90 to 90,
    // so a wider ring would leave it. The distances mirror each other about the farthest, 6
    // metres, straight ahead.
    canyon.still = LanternRing(-75, 25, {1.2f, 2, 3.5f, 6, 3.5f, 2, 1.2f}, -6);
    canyon.mover = {0, 4, 8, 0.3f, {120, 220, 255}, "COMING NEAR"};
    canyon.nearestMeters = 0.9f;
    canyon.farthestMeters = 10;
    plan.stereoMovies.push_back(canyon);

    PackagePlan stereoShow;
    stereoShow.zipPath = "packages/depth-slideshow.zip";
    stereoShow.dirName = "depth-slideshow";
    const char* depthNames[3] = {"NIGHT MARKET", "BAMBOO PATH", "HARBOUR WALL"};
    const char* depthTitles[3] = {"Night market", "Bamboo path", "Harbour wall"};
    const Rgb depthSkies[3][2] = {{{10, 14, 40}, {80, 60, 100}}, {{40, 90, 60}, {170, 210, 170}}, {{20, 40, 90}, {200, 150, 110}}};
    // The texts and skies are parallel arrays again; ground and hills are the same for all three,
    // so the sky, the seed and the lanterns make the difference.
    for (int i = 0; i < 3; ++i) {
        const std::string key = "depth-" + std::to_string(i + 1);
        PhotoPlan photo{key, Theme(depthNames[i], "Depth - stereo photo " + std::to_string(i + 1) + " of 3", depthSkies[i][0],
                                   depthSkies[i][1], {60, 70, 60}, {30, 36, 30}, {50, 60, 50}, 73u + i)};
        photo.stereo = true;
        // Sixteen lanterns at 20-degree steps. Each photo turns the ring by 10 degrees and lifts
        // it by 3: the first runs from -160 to 140 at elevation -5, the third from -140 to 160 at
        // elevation 1.
        photo.depth = LanternRing(-160.0f + 10.0f * i, 20, {1.2f, 2, 3, 5, 8, 1.5f, 2.5f, 4, 6, 1, 1.8f, 3.5f, 7, 2.2f, 1.4f, 4.5f},
                                  -5.0f + 3.0f * i);
        // Stereo flag and lanterns must be set by now, as the plan receives a copy.
        plan.photos.push_back(photo);
        stereoShow.photos.push_back({key + ".jpg", key, depthTitles[i], "", {}});
    }
    plan.packages.push_back(stereoShow);

    ChannelPlan depth;
    depth.fields = Channel("4", "Depth",
                           "Stereo 3D for the viewer: lanterns near and far, a 180° canyon and three stereo photos. "
                           "Put the phone in a viewer to see the depth.",
                           "4");
    depth.thumbnail = Theme("DEPTH", "", {14, 18, 50}, {90, 70, 120}, {30, 50, 40}, {14, 26, 20}, {24, 40, 34}, 64);
    // WithLayout replaces Content's "0" by an empty value here, which is different from saying
    // that the movie is flat.
    depth.contents.push_back(
        {WithLayout(Content("4", "401", "Lantern garden in 3D", kAuthor, "1", garden.path, "NEW", "00:00:05",
                            Constants::FILE_TYPE_VIDEO,
                            "A stereo 360 movie: lanterns stand all round you at one to ten metres, and a blue one "
                            "comes from far away to arm's length and goes back.",
                            garden.path),
                    // Left open: the movie's own metadata says top-bottom.
                    "", "360"),
         "stereo-movie-1", garden.path});
    // These two values repeat canyon.layout in the records' own words; nothing derives one from
    // the other, so change both together.
    depth.contents.push_back(
        {WithLayout(Content("4", "402", "Canyon edge in 180°", kAuthor, "2", canyon.path, "", "00:00:05",
                            Constants::FILE_TYPE_VIDEO,
                            "A stereo 180 movie: the canyon lies ahead of you, lanterns on its edge; behind you is dark.",
                            canyon.path),
                    "side-by-side", "180"),
         "stereo-movie-2", canyon.path});
    // "top-bottom" has to agree with how a PhotoPlan with stereo set is painted. It applies to the
    // whole content, so all photos of this package must be stereo.
    depth.contents.push_back({WithLayout(Content("4", "403", "Three places in depth", kAuthor, "3", stereoShow.zipPath, "", "",
                                                 Constants::FILE_TYPE_SLIDESHOW,
                                                 "Three stereo photos, lanterns near and far in each.", ""),
                                         "top-bottom", "360"),
                              "depth-1", stereoShow.zipPath});
    plan.channels.push_back(depth);
    return plan;
}

}  // namespace

const DemoPlan& TheDemoPlan() {
    // Built on the first call and kept until the program ends. C++ makes this initialisation
    // happen once even when several threads call together, and later calls only return the
    // reference, so callers may keep it.
    static const DemoPlan plan = MakePlan();
    return plan;
}

}  // namespace vr360::server::demo
