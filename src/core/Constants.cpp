#include "core/Constants.h"

#include "engine/Engine.h"

namespace vr360 {
namespace {
// The engine's data directory as DOWNLOAD_PATH gives it, made once per engine.
struct EngineDownloadPath {
    explicit EngineDownloadPath(Engine& engine) : path(engine.DataDirectory().string()) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
    }
    std::string path;
};
}  // namespace

const std::string& Constants::DOWNLOAD_PATH() { return Engine::Current().Owned<EngineDownloadPath>().path; }

}  // namespace vr360
