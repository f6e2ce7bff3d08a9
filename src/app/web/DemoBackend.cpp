// The browser build's DemoBackend: a page cannot listen for connections, so the demo catalogue
// comes from vr360-server, which serves the page beside it (scripts/run-web-demo.sh), and
// --demo fails with a text that says so (on the Menu's line, once the first frame is drawn).
#include "app/DemoBackend.h"

namespace vr360 {
namespace server {
// The server is not part of the page; Start makes no backend, so none is ever destroyed.
class CatalogueServer {};
}  // namespace server

std::unique_ptr<DemoBackend> DemoBackend::Start(const std::filesystem::path&, std::string& error,
                                                std::function<void(float)>) {
    error = "the demo catalogue is served by vr360-server next to the page, not from inside it";
    return nullptr;
}

bool DemoBackend::IsMade(const std::filesystem::path&) { return false; }

DemoBackend::~DemoBackend() = default;

std::string DemoBackend::BaseUrl() const { return {}; }

const std::string& DemoBackend::AppKey() const {
    static const std::string none;
    return none;
}

}  // namespace vr360
