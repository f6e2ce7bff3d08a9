// vr360-server's catalogue.json reading on any text. Checks that every file the catalogue
// lets the server hand out is a relative path in normal form that stays in the directory, that
// containers are plain names, and that the channels can be written into a reply.

#include <cstdint>

#include "FuzzSupport.h"
#include "server/Catalogue.h"

namespace {

void CheckFile(const std::string& path) {
    FUZZ_CHECK(!path.empty() && path.front() != '/');
    const auto normal = vr360::server::NormalFilePath(path);
    FUZZ_CHECK(normal && *normal == path);
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find('/', begin);
        const std::string part = path.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..");
        FUZZ_CHECK(part.find('\\') == std::string::npos && part.find('\0') == std::string::npos);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vr360;
    fuzz::QuietLog();
    const std::string text = fuzz::Text(data, size);
    std::string error;
    const auto catalogue = server::ParseCatalogue(text, error);
    FUZZ_CHECK(catalogue.has_value() == error.empty());
    if (!catalogue) return 0;
    FUZZ_CHECK(catalogue->Channels.is_array());
    for (const auto& path : catalogue->OpenFiles) CheckFile(path);
    for (const auto& [container, paths] : catalogue->BlobFiles) {
        FUZZ_CHECK(!container.empty() && container.find('/') == std::string::npos);
        for (const auto& path : paths) CheckFile(path);
    }
    // Replies are dumps of these values: they must never fail to write.
    for (const auto& channel : catalogue->Channels) {
        FUZZ_CHECK(channel.is_object());
        (void)channel.dump();
    }
    return 0;
}
