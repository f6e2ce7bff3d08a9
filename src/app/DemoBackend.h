#pragma once
// DemoBackend: `vr360 --demo`. Makes the demo catalogue in the data directory
// ("DemoCatalogue", made once and reused; see server/demo/DemoContent.h) and serves it from an
// in-process catalogue server on 127.0.0.1, on a free port, with a freshly generated
// application key. The app then talks to it like to any backend (base URL and key).
// The server stops when the object goes.
//
// Threads: Start blocks while the catalogue is made (seconds the first time) and may run on a
// worker thread; `onProgress` is then told the share done from the making's threads. The
// object is used by one thread at a time; the server has threads of its own.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vr360 {

namespace server {
class CatalogueServer;
}

class DemoBackend {
public:
    // None, with a one-line reason in `error`, when the catalogue cannot be made or served.
    static std::unique_ptr<DemoBackend> Start(const std::filesystem::path& dataDir, std::string& error,
                                              std::function<void(float done)> onProgress = {});
    ~DemoBackend();
    // True when the data directory holds the finished demo catalogue (Start only serves it).
    static bool IsMade(const std::filesystem::path& dataDir);

    std::string BaseUrl() const;
    const std::string& AppKey() const;

    static constexpr const char* kDirectoryName = "DemoCatalogue";

private:
    DemoBackend() = default;
    std::unique_ptr<server::CatalogueServer> mServer;
};

}  // namespace vr360
