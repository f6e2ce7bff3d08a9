#include "package/PackageRules.h"

#include <sys/statvfs.h>

#include <array>

#include "engine/storage/EntryNames.h"
#include "engine/storage/FileStore.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() && bytes.compare(at, prefix.size(), prefix) == 0;
}

std::uint32_t BigEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// ISO BMFF (MP4, MOV, M4V, 3GP): the first box's size is "to the end" (0), "64 bits follow" (1)
// or at least its own header, and its type is one a movie file begins with: "ftyp", or for a
// QuickTime file written without one, the movie, its data or padding.
bool IsIsoMediaFile(std::string_view head) {
    if (head.size() < 8) return false;
    const std::uint32_t size = BigEndian32(head);
    if (size != 0 && size != 1 && size < 8) return false;
    static constexpr std::array<std::string_view, 7> kFirstBoxes{"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    for (std::string_view type : kFirstBoxes) {
        if (StartsWith(head, type, 4)) return true;
    }
    return false;
}

// An MPEG transport stream: the sync byte 0x47 starts each of the first three packets of 188
// bytes, after a 4-byte time code in each 192-byte packet of a BDAV stream (.m2ts). A movie is
// far longer than three packets.
bool IsTransportStream(std::string_view head) {
    struct Layout {
        std::size_t offset;
        std::size_t packet;
    };
    for (const Layout& layout : {Layout{0, 188}, Layout{4, 192}}) {
        const auto [offset, packet] = layout;
        bool synced = head.size() > offset + 2 * packet;
        for (std::size_t i = 0; synced && i < 3; ++i) synced = head[offset + i * packet] == '\x47';
        if (synced) return true;
    }
    return false;
}

bool IsMediaContainer(std::string_view head) {
    using namespace std::string_view_literals;
    return IsIsoMediaFile(head) || IsTransportStream(head) ||
           StartsWith(head, "\x1A\x45\xDF\xA3"sv) ||                       // Matroska, WebM
           StartsWith(head, "\x00\x00\x01\xBA"sv) ||                       // MPEG program stream
           StartsWith(head, "\x00\x00\x01\xB3"sv) ||                       // MPEG-1/2 video stream
           (StartsWith(head, "RIFF"sv) && StartsWith(head, "AVI "sv, 8)) ||  // AVI
           StartsWith(head, "FLV\x01"sv) ||                                   // Flash video
           StartsWith(head, "OggS\x00"sv) ||                                  // Ogg (Theora)
           StartsWith(head, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv);  // ASF, WMV
}

// The first bytes of the images the photo decoder reads, as DetectImageFormat tells them apart.
bool IsDecodedImage(std::string_view head) {
    using namespace std::string_view_literals;
    return StartsWith(head, "\xFF\xD8\xFF"sv) ||      // JPEG: the start of image, then a marker
           StartsWith(head, "\x89PNG\r\n\x1A\n"sv);  // the PNG signature
}

// What the bytes of a refused package look like, for the log line and the check's finding;
// `otherwise` when they are none of the kinds a network sends in a package's place.
std::string DescribeRefused(std::string_view head, std::string_view otherwise) {
    using namespace std::string_view_literals;
    std::string_view text = head;
    for (std::string_view mark : {"\xEF\xBB\xBF"sv, "\xFE\xFF"sv, "\xFF\xFE"sv}) {
        if (StartsWith(text, mark)) {
            text.remove_prefix(mark.size());
            break;
        }
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n\f"sv);
    if (first == std::string_view::npos) return "it is empty";
    text.remove_prefix(first);
    if (text[0] == '<') return "it is an HTML or XML page (a sign-in or error page sent in its place)";
    if (text[0] == '{' || text[0] == '[') return "it is a JSON document (an error reply sent in its place)";
    if (StartsWith(head, "PK\x03\x04"sv)) return "it is a zip archive";
    bool isText = true;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') || byte == 0x7F) isText = false;
    }
    if (isText) return "it is text";
    return std::string(otherwise);
}

// A package's first `bytes` bytes (all of a shorter one); nullopt when it cannot be read.
std::optional<std::string> ReadHead(const std::filesystem::path& file, std::size_t bytes) {
    std::error_code ec;
    return ReadStoredHead(file, bytes, ec);
}

}  // namespace

std::optional<PackageRules::Space> PackageRules::FreeSpace(const std::filesystem::path& dir) {
    struct statvfs info;
    if (::statvfs(dir.c_str(), &info) != 0) return std::nullopt;
    Space space;
    space.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (info.f_frsize > 0) space.blockBytes = info.f_frsize;
    return space;
}

std::optional<std::string> PackageRules::CheckEntryName(std::string_view entryName, std::string_view packageFilename) {
    if (packageFilename.empty()) return std::nullopt;
    const std::string name = EntryNames::FoldCase(entryName);
    const std::string package = EntryNames::FoldCase(packageFilename);
    if (name.compare(0, package.size(), package) != 0) return std::nullopt;
    if (name.size() == package.size() || name[package.size()] == '/') {
        return "it has the name of the package itself, " + SafeName::Quote(packageFilename);
    }
    return std::nullopt;
}

std::optional<std::string> PackageRules::CheckMovieStart(std::string_view head) {
    if (IsMediaContainer(head)) return std::nullopt;
    return DescribeRefused(head, "its first bytes are of no container the player opens (MP4, MOV, Matroska, WebM, "
                                 "MPEG-TS, MPEG-PS, AVI, FLV, Ogg, ASF)");
}

std::optional<std::string> PackageRules::CheckMovieFile(const std::filesystem::path& file) {
    const std::optional<std::string> head = ReadHead(file, kMovieHeadBytes);
    if (!head) return "it cannot be read";
    return CheckMovieStart(*head);
}

std::optional<std::string> PackageRules::CheckPhotoStart(std::string_view head) {
    if (IsDecodedImage(head)) return std::nullopt;
    return DescribeRefused(head, "its first bytes are of no image the player shows (JPEG, PNG)");
}

std::optional<std::string> PackageRules::CheckPhotoFile(const std::filesystem::path& file) {
    const std::optional<std::string> head = ReadHead(file, kPhotoHeadBytes);
    if (!head) return "it cannot be read";
    return CheckPhotoStart(*head);
}

ZipExtractOptions PackageRules::LimitOptions(std::stop_token stop, std::string packageFilename) {
    ZipExtractOptions options;
    options.maxEntries = kMaxEntries;
    options.maxEntryBytes = kMaxEntryBytes;
    options.maxTotalBytes = kMaxTotalBytes;
    options.maxCompressionRatio = kMaxCompressionRatio;
    options.ratioFloorBytes = kRatioFloorBytes;
    options.archiveRatioFloorBytes = kArchiveRatioFloorBytes;
    if (!packageFilename.empty()) {
        options.nameRule = [package = std::move(packageFilename)](std::string_view name) {
            return CheckEntryName(name, package);
        };
    }
    options.stop = std::move(stop);
    return options;
}

ZipExtractOptions PackageRules::CheckOptions(const std::filesystem::path& scratch, std::stop_token stop,
                                             std::string packageFilename) {
    ZipExtractOptions options = LimitOptions(std::move(stop), std::move(packageFilename));
    if (const std::optional<Space> space = FreeSpace(scratch)) {
        options.roomBytes = static_cast<std::uint64_t>(static_cast<double>(space->freeBytes) * kCheckScratchShare);
        options.blockBytes = space->blockBytes;
    }
    return options;
}

ZipExtractOptions PackageRules::ExtractOptions(const std::filesystem::path& dir, std::stop_token stop,
                                               std::string packageFilename) {
    ZipExtractOptions options = LimitOptions(std::move(stop), std::move(packageFilename));
    if (const std::optional<Space> space = FreeSpace(dir)) {
        options.roomBytes = space->freeBytes > kFreeSpaceMarginBytes ? space->freeBytes - kFreeSpaceMarginBytes : 0;
        options.blockBytes = space->blockBytes;
    }
    return options;
}

}  // namespace vr360
