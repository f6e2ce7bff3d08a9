/*
 * Walks a catalogue directory and gathers findings into one report. The catalogue text is read and
 * parsed first, and if either step fails the run ends with that single error. After that each
 * channel and its contents are taken in order: a record's text fields are pulled into a map, the
 * fields are judged, and the files they name are resolved inside the directory and passed to the
 * movie, playlist or package checks. The sets of ids, probed movies and issued warnings last for
 * the whole run, so duplicates are noticed across channels and a file shared by several records is
 * not measured again for the same layout.
 */
#include "server/check/CatalogueCheck.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/ContentLayout.h"
#include "core/PlayTypes.h"
#include "engine/media/HlsPlaylist.h"
#include "engine/storage/SafeName.h"
#include "package/PackagePaths.h"
#include "package/PackageRules.h"
#include "server/Catalogue.h"
#include "server/OthersCanRead.h"
#include "server/check/LayoutCheck.h"
#include "server/check/MediaProbe.h"
#include "server/check/PackageCheck.h"
#include "service/ChannelDto.h"
#include "service/ChannelId.h"
#include "service/ContentDto.h"
#include "service/DispOrder.h"

namespace vr360::server::check {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCatalogueFile = "catalogue.json";
using Json = nlohmann::ordered_json;

// The field list macro is expanded with a local macro that turns each field name into a string, so
// a field added to that list becomes a known key here without an edit. "contents" is put in by
// hand because it holds the nested records. The set is built on the first call and shared
// afterwards.
const std::set<std::string>& ChannelKeys() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> out{"contents"};
#define VR360_KEY(Property, field) out.insert(#field);
        VR360_CHANNEL_FIELDS(VR360_KEY)
#undef VR360_KEY
        return out;
    }();
    return keys;
}

const std::set<std::string>& ContentKeys() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> out;
#define VR360_KEY(Property, field) out.insert(#field);
        VR360_CONTENT_FIELDS(VR360_KEY)
#undef VR360_KEY
        return out;
    }();
    return keys;
}

// The words are chosen to follow "is " in the message Fields builds: the value 2 gives "is a
// number, not text: the app reads it as missing".
const char* JsonTypeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::object: return "an object";
        case Json::value_t::array: return "an array";
        default: return "not text";
    }
}

// Good for one run: Run moves the report out of the object, so nothing useful is left for a second
// call. The options are held by reference and must outlive the checker.
class Checker {
public:
    Checker(const fs::path& dir, const CheckOptions& options) : mDir(dir), mOptions(options), mPackages(mReport, options) {}

    CheckReport Run() {
        std::string text;
        if (!ReadCatalogue(text)) return std::move(mReport);
        std::string error;
        std::optional<Catalogue> catalogue = ParseCatalogue(text, error);
        if (!catalogue) {
            mReport.Add(Severity::Error, "catalogue", "", "", error + " (the server refuses the catalogue)");
            return std::move(mReport);
        }
        // The index goes into the JSON path of every finding below it, for example
        // "channels[0].contents[3].play_type". A stop request is looked at between records only,
        // and a stopped run still returns the findings made so far. A caller that wants complete
        // reports must look at its stop token itself, as CheckLogger does.
        for (std::size_t i = 0; i < catalogue->Channels.size(); ++i) {
            if (mOptions.stop.stop_requested()) break;
            CheckChannel(catalogue->Channels[i], "channels[" + std::to_string(i) + "]");
        }
        return std::move(mReport);
    }

private:
    bool ReadCatalogue(std::string& text) {
        const fs::path file = mDir / kCatalogueFile;
        // The error_code overloads keep a file system failure from throwing; it then counts as no
        // regular file. The second query only picks the wording: a directory of that name is "not
        // a regular file", an absent one is "missing".
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            mReport.Add(Severity::Error, "catalogue", kCatalogueFile, "",
                        fs::exists(file, ec) ? "not a regular file" : "missing");
            return false;
        }
        std::string error;
        std::optional<std::string> read = ReadCatalogueText(file, error);
        if (!read) {
            mReport.Add(Severity::Error, "catalogue", "", "", error + " (the server refuses the catalogue)");
            return false;
        }
        text = std::move(*read);
        return true;
    }

    // For findings about a place in the JSON: the file is the catalogue and `path` leads to the
    // field. Findings about a media file go straight to mReport with the file's relative path and
    // an empty JSON path.
    void Add(Severity severity, const std::string& subject, const std::string& path, std::string message) {
        mReport.Add(severity, subject, kCatalogueFile, path, std::move(message));
    }

    // The string fields of a record; the others are reported. Unknown keys are warned about
    // (a misspelt key is a missing field to the app).
    std::map<std::string, std::string> Fields(const Json& record, const std::set<std::string>& known,
                                              const std::string& subject, const std::string& path) {
        // A rejected value is left out of the map, so later checks see it as absent. With
        // "channel_id": 2 the record gets two errors: one here for the number, and one from
        // CheckChannel, which finds no id.
        std::map<std::string, std::string> out;
        for (auto it = record.begin(); it != record.end(); ++it) {
            const std::string& key = it.key();
            // The nested array is not a text field; CheckChannel reads it from the raw record
            // instead.
            if (key == "contents") continue;
            if (!known.count(key)) {
                Add(Severity::Warning, subject, path + "." + key, "unknown key: the app ignores it");
                continue;
            }
            if (!it->is_string()) {
                Add(Severity::Error, subject, path + "." + key,
                    std::string("is ") + JsonTypeName(*it) + ", not text: the app reads it as missing");
                continue;
            }
            out[key] = it->get<std::string>();
        }
        return out;
    }

    // Absent and empty come out the same, which suits the checks that only ask for a value. Where
    // the difference matters, as for disp_order and file_size, the callers search the map
    // themselves.
    static std::string Field(const std::map<std::string, std::string>& fields, const char* key) {
        auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    }

    // The file a relative URL names, checked to be there; none for an absolute URL (counted),
    // an empty value, or a file that is missing (reported).
    std::optional<fs::path> LocalFile(const std::string& subject, const std::string& jsonPath, const std::string& url) {
        if (url.empty()) return std::nullopt;
        // A colon alone does not make a URL absolute, since a file name may hold one. Only a value
        // that RelativeFilePath refuses as well is counted as remote. A refused value without a
        // colon goes on to the error below.
        if (url.find(':') != std::string::npos && !RelativeFilePath(url)) {
            ++mReport.remoteFiles;
            return std::nullopt;
        }
        const std::optional<std::string> relative = RelativeFilePath(url);
        if (!relative) {
            Add(Severity::Error, subject, jsonPath, SafeName::Quote(url) + " leaves the catalogue directory: the server does not serve it");
            return std::nullopt;
        }
        const fs::path file = mDir / *relative;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            mReport.Add(Severity::Error, subject, *relative, "", "named by " + jsonPath + " but missing");
            return std::nullopt;
        }
        // The server hands out only files that really lie inside the directory.
        const std::string full = fs::weakly_canonical(file, ec).string();
        // Both sides are resolved first, so a catalogue directory that is itself reached through a
        // link still matches its files. The closing slash matters: for the root "/srv/cat/" the
        // file "/srv/cat2/a.jpg" differs at the ninth character, while "/srv/cat" alone would
        // accept it. A file path that cannot be resolved comes back empty and fails the comparison
        // too.
        const std::string root = fs::weakly_canonical(mDir, ec).string() + "/";
        if (ec || full.compare(0, root.size(), root) != 0) {
            mReport.Add(Severity::Error, subject, *relative, "",
                        "a link out of the catalogue directory: the server refuses to hand it out");
            return std::nullopt;
        }
        // A warning only: the file is there and inside the directory, so the caller still gets it
        // and checks its content.
        WarnIfOthersCannotRead(subject, *relative, file);
        return file;
    }

    // nginx's workers read the files as another user. A directory that others cannot enter is
    // named once, not for every file under it.
    void WarnIfOthersCannotRead(const std::string& subject, const std::string& relative, const fs::path& file) {
        const std::string why = WhyOthersCannotRead(file);
        // The set's key decides how often the warning appears. If the file itself is the obstacle,
        // its own path is the key, so each such file is named. Any other reason is its own key, so
        // a hundred files sharing one reason give one warning.
        if (why.empty() || !mUnreadableWarned.insert(why == kCannotReadIt ? relative : why).second) return;
        mReport.Add(Severity::Warning, subject, relative, "",
                    why + ": nginx, whose workers run as another user, answers 403 for it (chmod o+r the file, o+x "
                          "its directories)");
    }

    void CheckThumbnail(const std::string& subject, const std::string& path, const std::map<std::string, std::string>& fields) {
        const std::string url = Field(fields, "thumbnail_url");
        // The second RelativeFilePath call can be dereferenced because LocalFile returns a file
        // only after the same call gave a value.
        if (auto file = LocalFile(subject, path + ".thumbnail_url", url))
            mPackages.CheckPhoto(subject, *RelativeFilePath(url), "", *file, "the thumbnail");
    }

    // "channel 2" by its id where it has one, else by its place.
    static std::string Subject(const char* kind, const Json& record, const char* idKey, const std::string& path) {
        // Reads the raw record, not the field map, because Fields already needs the subject for
        // its own findings. An id that is not text or is empty falls back to the JSON path, giving
        // "channel channels[0]".
        auto id = record.find(idKey);
        if (id != record.end() && id->is_string() && !id->get<std::string>().empty())
            return std::string(kind) + " " + id->get<std::string>();
        return std::string(kind) + " " + path;
    }

    void CheckChannel(const Json& channel, const std::string& path) {
        ++mReport.channels;
        std::string subject = Subject("channel", channel, "channel_id", path);
        const auto fields = Fields(channel, ChannelKeys(), subject, path);
        const std::string id = Field(fields, "channel_id");
        if (id.empty()) {
            Add(Severity::Error, subject, path + ".channel_id", "missing: the app cannot ask for the channel's contents");
        } else {
            if (!ParseChannelId(id))
                Add(Severity::Error, subject, path + ".channel_id",
                    SafeName::Quote(id) + " is no decimal integer: the app cannot open the channel's contents");
            // Ids are remembered across the whole catalogue. The first channel with an id passes
            // and each later one is reported, so three channels sharing an id give two errors.
            if (!mChannelIds.insert(id).second)
                Add(Severity::Error, subject, path + ".channel_id", "another channel has this id: each lists the contents of both");
        }
        // An absent disp_order gives no finding; only a value that is present and does not parse
        // is warned about.
        if (auto order = fields.find("disp_order"); order != fields.end() && !ParseDispOrder(order->second))
            Add(Severity::Warning, subject, path + ".disp_order", SafeName::Quote(order->second) + " is no whole number: the channel sorts last");
        CheckThumbnail(subject, path, fields);
        auto contents = channel.find("contents");
        if (contents == channel.end()) {
            Add(Severity::Warning, subject, path, "no \"contents\": the channel is empty");
            return;
        }
        for (std::size_t k = 0; k < contents->size(); ++k) {
            if (mOptions.stop.stop_requested()) return;
            CheckContent((*contents)[k], path + ".contents[" + std::to_string(k) + "]");
        }
    }

    void CheckContent(const Json& content, const std::string& path) {
        ++mReport.contents;
        std::string subject = Subject("content", content, "content_id", path);
        const auto fields = Fields(content, ContentKeys(), subject, path);
        const std::string id = Field(fields, "content_id");
        if (id.empty()) {
            Add(Severity::Error, subject, path + ".content_id", "missing: the app cannot install or play the content");
        } else {
            // A refused id is not remembered, so it takes no part in the duplicate test. For other
            // ids, emplace keeps the first record's download_url and later ones are compared with
            // that. If content 101 is listed twice with "a/x.zip" nothing is said; a third listing
            // with "b/x.zip" is an error.
            if (auto broken = SafeName::CheckComponent(id)) {
                Add(Severity::Error, subject, path + ".content_id", "refused as a directory name by the app: " + *broken);
            } else if (auto [seen, fresh] = mContentIds.emplace(id, Field(fields, "download_url"));
                       !fresh && seen->second != Field(fields, "download_url")) {
                // The same content may be listed in several channels; another package under
                // the same id would install over it.
                Add(Severity::Error, subject, path + ".content_id",
                    "another content with this id downloads another package: their installs would overwrite each other");
            }
        }
        if (auto order = fields.find("disp_order"); order != fields.end() && !ParseDispOrder(order->second))
            Add(Severity::Warning, subject, path + ".disp_order", SafeName::Quote(order->second) + " is no whole number: the content sorts last");
        CheckThumbnail(subject, path, fields);
        // Unknown values are reported but do not end the check: the reading's layout is still used
        // for the movies and packages below.
        const LayoutReading layout = ReadContentLayout(Field(fields, "stereoscopic"), Field(fields, "dimention_type"));
        for (const LayoutReading::Unknown& unknown : layout.unknown)
            Add(Severity::Error, subject, path + "." + unknown.field,
                SafeName::Quote(unknown.value) + " is not " + unknown.expected + ": the app plays it as mono 360");

        const std::string playTypeName = Field(fields, "play_type");
        const PlayType* playType = FindPlayType(playTypeName);
        if (!playType) {
            Add(Severity::Error, subject, path + ".play_type",
                (playTypeName.empty() ? std::string("missing") : SafeName::Quote(playTypeName)) +
                    ": the app opens only " + OpenedPlayTypes());
        }
        // With an unknown play type both flags are false, so neither rule about required URLs
        // applies. The files named are still looked up, but their content is not checked, as it is
        // not known what they ought to be.
        const bool streams = playType && playType->streams;
        const bool downloadOnly = playType && !playType->streams;
        const std::string streaming = Field(fields, "streaming_url");
        const std::string download = Field(fields, "download_url");
        if (streams && streaming.empty() && download.empty())
            Add(Severity::Error, subject, path, "a video needs a streaming_url or a download_url");
        if (downloadOnly && download.empty())
            Add(Severity::Error, subject, path + ".download_url", "missing: slideshows and tours play only once downloaded");
        if (!streaming.empty()) {
            if (downloadOnly) Add(Severity::Warning, subject, path + ".streaming_url", "only movies stream: the app never uses it");
            // LocalFile runs before `streams` is tested, so a bad path is reported even for a
            // slideshow whose streaming_url the app does not use. Only the look into the media
            // depends on the play type.
            if (auto file = LocalFile(subject, path + ".streaming_url", streaming); file && streams) {
                const std::string relative = *RelativeFilePath(streaming);
                if (IsPlaylistPath(relative)) CheckPlaylist(subject, relative, *file, layout);
                else CheckMovie(subject, relative, *file, layout);
            }
        }
        if (!download.empty()) CheckDownload(subject, path, fields, download, playType, layout);
    }

    // "\"video\", \"slideshow\" and \"picture\"": the play types of the table, as a sentence.
    static std::string OpenedPlayTypes() {
        const std::vector<PlayType>& rows = PlayTypes();
        std::string names;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The separator goes in front of each name but the first, and the last one gets " and
            // ". With three rows, the second is preceded by ", " and the third by " and "; with
            // two there is no comma.
            if (i > 0) names += i + 1 == rows.size() ? " and " : ", ";
            names += '"' + rows[i].name + '"';
        }
        return names;
    }

    void CheckDownload(const std::string& subject, const std::string& path, const std::map<std::string, std::string>& fields,
                       const std::string& download, const PlayType* playType, const LayoutReading& layout) {
        const std::optional<std::string> filename = PackagePaths::FilenameOf(download);
        if (!filename) {
            Add(Severity::Error, subject, path + ".download_url",
                "the package's file name (the last part of " + SafeName::Quote(download) + ") is refused by the app");
            return;
        }
        // The same test as in LocalFile, and the two must agree: a container is demanded only for
        // a package that comes from the catalogue directory, not for one counted as remote.
        const bool remote = download.find(':') != std::string::npos && !RelativeFilePath(download);
        const std::string container = Field(fields, "container");
        if (!remote && (container.empty() || container.find('/') != std::string::npos)) {
            Add(Severity::Error, subject, path + ".container",
                "a relative download_url needs a container without \"/\": the server does not serve the package otherwise");
        }
        const std::optional<fs::path> file = LocalFile(subject, path + ".download_url", download);
        if (!file) return;
        const std::string relative = *RelativeFilePath(download);
        // The comparison is made on text, so the field has to be the plain decimal byte count. For
        // a file of 1024 bytes "1024" passes, while "01024" or "1 KB" gives a warning. An absent
        // field, or a size that cannot be read, gives no finding.
        if (auto size = fields.find("file_size"); size != fields.end()) {
            std::error_code ec;
            const std::uintmax_t actual = fs::file_size(*file, ec);
            if (!ec && size->second != std::to_string(actual))
                Add(Severity::Warning, subject, path + ".file_size",
                    SafeName::Quote(size->second) + " but " + SafeName::Quote(relative) + " has " + std::to_string(actual) + " bytes");
        }
        if (!playType) return;
        switch (playType->package) {
            case PackageKind::MovieFile:
                if (PackagePaths::Resolve("", "content", download)->IsZip) {
                    mReport.Add(Severity::Error, subject, relative, "", "a video's download must be the movie file, not a zip");
                    return;
                }
                // This is the same call as for a streaming_url, so a content that names one movie
                // file in both fields has it probed once; mMovies stops the second call.
                CheckMovie(subject, relative, *file, layout);
                break;
            case PackageKind::Photos: mPackages.CheckPhotoPackage(subject, relative, *file, playType->name, layout.layout); break;
        }
    }

    // An HLS playlist and what it names: a master playlist's renditions (their playlists, and
    // their width against the app's texture limit) or a media playlist's segments, each file
    // inside the playlist's folder (which the server serves); then the rendition the app starts
    // on is checked as a movie.
    void CheckPlaylist(const std::string& subject, const std::string& relative, const fs::path& file, const LayoutReading& declared) {
        // Keeps a playlist listed by several records from being walked again for the same layout.
        // CheckMovie uses the same set with a key of its own, so this entry does not block the
        // probe at the end.
        if (!mMovies.insert({file, LayoutName(declared.layout)}).second) return;
        // The path is relative to the catalogue: "live/a.m3u8" gives the folder "live", while
        // "a.m3u8" gives an empty one and is refused here, before anything is read.
        const fs::path folder = fs::path(relative).parent_path();
        if (folder.empty()) {
            mReport.Add(Severity::Error, subject, relative, "",
                        "a playlist directly in the catalogue directory: the server serves its renditions and segments only "
                        "from a folder of the playlist's own");
            return;
        }
        std::string text;
        if (!ReadPlaylist(subject, relative, file, text)) return;
        const std::vector<HlsRendition> renditions = ReadHlsRenditions(text);
        // No renditions means the text is taken as a media playlist. It is opened as a movie only
        // when its segments are in order, so a gap is reported once as such and not again as a
        // failed probe.
        if (renditions.empty()) {
            if (CheckSegments(subject, relative, text)) CheckMovie(subject, relative, file, declared, true);
            return;
        }
        const int limit = mOptions.maxPhotoSide;
        std::optional<std::size_t> start = ChooseHlsRendition(renditions, limit);
        bool anyFits = false;
        // Decides how serious a too wide rendition is. With a limit of 4096, widths of 8192 and
        // 3840 give a warning for the first, since the other plays; 8192 alone is an error. A
        // width of 0 does not count as fitting, nor is it reported as too wide.
        for (const HlsRendition& r : renditions) anyFits = anyFits || (r.width > 0 && r.width <= limit);
        for (std::size_t i = 0; i < renditions.size(); ++i) {
            const HlsRendition& r = renditions[i];
            const std::string name = "rendition " + std::to_string(i + 1) + " (" + SafeName::Quote(r.uri) + ")";
            if (r.width > limit)
                mReport.Add(anyFits ? Severity::Warning : Severity::Error, subject, relative, "",
                            name + " is " + std::to_string(r.width) + " pixels wide, over the app's texture limit of " +
                                std::to_string(limit) + (anyFits ? ": the app starts on a narrower one" : ": no rendition plays"));
            if (r.uri.find("://") != std::string::npos) {
                ++mReport.remoteFiles;
                // Resetting `start` drops the final probe: the chosen rendition is not a local
                // file that could be opened. No other rendition takes its place. An empty optional
                // equals no index, so later rounds leave it alone.
                if (start == i) start.reset();
                continue;
            }
            const std::string inner = ResolveHlsUri(relative, r.uri);
            std::string renditionText;
            // The order matters: InsideFolder has to confirm the place and presence of the file
            // before ReadPlaylist opens it. Each reports its own failure, so nothing is added
            // here.
            if (!InsideFolder(subject, relative, folder, inner, name) || !ReadPlaylist(subject, inner, mDir / inner, renditionText)) {
                if (start == i) start.reset();
                continue;
            }
            // CheckSegments stands first so that it runs for each local rendition. With the
            // operands swapped, only the starting rendition would have its segments looked at.
            if (!CheckSegments(subject, inner, renditionText) && start == i) start.reset();
        }
        if (start) CheckMovie(subject, ResolveHlsUri(relative, renditions[*start].uri), mDir / ResolveHlsUri(relative, renditions[*start].uri),
                              declared, true);
    }

    bool ReadPlaylist(const std::string& subject, const std::string& relative, const fs::path& file, std::string& text) {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Stream buffer iterators do not set the stream's end flag, so a file read to its end
        // normally leaves the stream good. A file that could not be opened has the fail flag set
        // and ends here.
        if (!in.good() && !in.eof()) {
            mReport.Add(Severity::Error, subject, relative, "", "the playlist cannot be read");
            return false;
        }
        if (!IsHlsPlaylist(text)) {
            mReport.Add(Severity::Error, subject, relative, "", "no HLS playlist: it does not begin with #EXTM3U");
            return false;
        }
        return true;
    }

    // Whether `inner` (relative to the catalogue) lies in the playlist's folder and is there.
    bool InsideFolder(const std::string& subject, const std::string& relative, const fs::path& folder, const std::string& inner,
                      const std::string& name) {
        // The path is normalised before the comparison, so that ".." parts cannot hide where it
        // leads. The slash ends the folder name: for "live" the prefix is "live/", which
        // "live2/low.m3u8" does not match.
        const std::optional<std::string> normal = NormalFilePath(inner);
        const std::string prefix = folder.string() + "/";
        if (!normal || normal->compare(0, prefix.size(), prefix) != 0) {
            mReport.Add(Severity::Error, subject, relative, "",
                        name + " lies outside the playlist's folder: the server does not serve it");
            return false;
        }
        std::error_code ec;
        if (!fs::is_regular_file(mDir / *normal, ec)) {
            mReport.Add(Severity::Error, subject, relative, "", name + " is missing");
            return false;
        }
        return true;
    }

    // A media playlist's segments: each in the playlist's folder and there. False when any is not.
    bool CheckSegments(const std::string& subject, const std::string& playlist, const std::string& text) {
        // Absolute segment URLs are passed over but still count in the total. Gaps are gathered
        // into one finding that names the first, such as "2 of its 10 segments are missing", so a
        // long stream does not flood the report.
        const std::vector<std::string> segments = ReadHlsSegments(text);
        const fs::path folder = fs::path(playlist).parent_path();
        std::vector<std::string> missing;
        for (const std::string& segment : segments) {
            if (segment.find("://") != std::string::npos) continue;
            const std::string inner = ResolveHlsUri(playlist, segment);
            const std::optional<std::string> normal = NormalFilePath(inner);
            std::error_code ec;
            if (!normal || !fs::is_regular_file(mDir / *normal, ec)) missing.push_back(segment);
        }
        if (segments.empty()) {
            mReport.Add(Severity::Error, subject, playlist, "", "the playlist names no segments");
            return false;
        }
        if (missing.empty()) return true;
        mReport.Add(Severity::Error, subject, playlist, "",
                    std::to_string(missing.size()) + " of its " + std::to_string(segments.size()) + " segments " +
                        (missing.size() == 1 ? "is" : "are") + " missing (" + SafeName::Quote(missing.front()) +
                        (missing.size() > 1 ? " and more" : "") + "): the stream stops there");
        return false;
    }

    // Each movie file once for each layout it is declared with. A field the record leaves empty
    // is measured as the movie's own metadata fills it in, as the app plays it. A playlist (an
    // HLS rendition's) is opened as the player opens it, without the container check.
    void CheckMovie(const std::string& subject, const std::string& relative, const fs::path& file, const LayoutReading& declared,
                    bool playlist = false) {
        // The open flags belong in the key because an open field is filled from the movie's
        // metadata: the same declared layout may then play differently. " playlist" keeps the key
        // apart from the one CheckPlaylist has already stored for the same file; without it a
        // media playlist with both fields stated would return here unprobed. A later record with
        // the same file and key adds no findings, so they stand under the first record's subject.
        const std::string key = LayoutName(declared.layout) + (declared.stereoOpen ? " stereo open" : "") +
                                (declared.coverageOpen ? " coverage open" : "") + (playlist ? " playlist" : "");
        if (!mMovies.insert({file, key}).second) return;
        FrameSize size;
        MovieSphereMetadata metadata;
        if (!playlist) {
            if (auto refused = PackageRules::CheckMovieFile(file)) {
                mReport.Add(Severity::Error, subject, relative, "", "the app refuses it as no movie: " + *refused);
                return;
            }
        }
        if (auto error = ProbeMovie(file, &size, &metadata)) {
            mReport.Add(Severity::Error, subject, relative, "", *error);
            return;
        }
        const MetadataLayout movie = LayoutOfMetadata(metadata);
        for (const std::string& unusable : movie.unusable)
            mReport.Add(Severity::Warning, subject, relative, "",
                        "the movie's own metadata states " + unusable + ", which the app does not show: it plays as " +
                            LayoutName(ResolveLayout(declared, movie).layout));
        CheckDeclaredAgainstMovie(subject, relative, declared, movie);
        // The fit is judged on the resolved layout, with stated fields from the catalogue and open
        // ones from the metadata, because that is what plays. The declared layout alone could be
        // wrong for the frame size.
        const ContentLayout plays = ResolveLayout(declared, movie).layout;
        if (auto misfit = CheckLayoutFit(plays, size.width, size.height))
            mReport.Add(misfit->severity, subject, relative, "", "the movie " + misfit->message);
    }

    // A field the record states wins over the movie's metadata (so a publisher can correct a
    // camera's mistake), but where they disagree one of them is likely wrong: a warning.
    void CheckDeclaredAgainstMovie(const std::string& subject, const std::string& relative, const LayoutReading& declared,
                                   const MetadataLayout& movie) {
        const std::string advice = ": the catalogue's value plays; leave the field empty to let the movie's metadata decide";
        if (declared.stereoStated && movie.stereo && (*movie.stereo != declared.layout.stereo || movie.rightEyeFirst)) {
            // Starts from the declared layout and replaces only the stereo mode and eye order, so
            // both halves of the message are worded by the same naming function.
            ContentLayout said = declared.layout;
            said.stereo = *movie.stereo;
            said.rightEyeFirst = movie.rightEyeFirst;
            mReport.Add(Severity::Warning, subject, relative, "",
                        "the movie's own metadata says " + StereoPart(said) + ", but stereoscopic says " + StereoPart(declared.layout) +
                            advice);
        }
        if (declared.coverageStated && movie.coverage && *movie.coverage != declared.layout.coverage) {
            mReport.Add(Severity::Warning, subject, relative, "",
                        std::string("the movie's own metadata says ") + (*movie.coverage == SphereCoverage::Front180 ? "180°" : "360°") +
                            ", but dimention_type says " + (declared.layout.coverage == SphereCoverage::Front180 ? "180" : "360") +
                            advice);
        }
    }

    // "top-bottom (right eye on top)": the stereo part of a layout's name.
    static std::string StereoPart(const ContentLayout& layout) {
        const std::string name = LayoutName(layout);
        // Cuts at the last space, not the first, because the stereo part may contain spaces
        // itself. A name "mono 360" would leave "mono"; a name without a space is returned whole.
        return name.substr(0, name.rfind(' '));
    }

    fs::path mDir;
    const CheckOptions& mOptions;
    // Must stay declared before mPackages, whose constructor is given this report; members are
    // built in the order of declaration.
    CheckReport mReport;
    PackageCheck mPackages;
    std::set<std::string> mChannelIds;
    std::map<std::string, std::string> mContentIds;  // id -> download_url
    // Shared by CheckPlaylist and CheckMovie. The text is the layout's name, to which CheckMovie
    // adds its marks for open fields and playlists.
    std::set<std::pair<fs::path, std::string>> mMovies;  // file, layout
    std::set<std::string> mUnreadableWarned;  // files and directories warned about
};

}  // namespace

CheckReport CheckCatalogueDirectory(const fs::path& dir, const CheckOptions& options) {
    return Checker(dir, options).Run();
}

}  // namespace vr360::server::check
