/*
 * Runs a catalogue server inside the app, on the loopback address, over demo content kept below
 * the data directory. Start makes the content first and the server second, and hands out an object
 * only when both succeeded, so its address and key can be read straight away. The object owns the
 * server and stops it when destroyed.
 */
#include "app/DemoBackend.h"

#include "engine/Log.h"
#include "server/CatalogueServer.h"
#include "server/demo/DemoContent.h"

namespace vr360 {

std::unique_ptr<DemoBackend> DemoBackend::Start(const std::filesystem::path& dataDir, std::string& error,
                                                std::function<void(float done)> onProgress) {
    const std::filesystem::path dir = dataDir / kDirectoryName;
    server::demo::DemoContentOptions content;
    content.size = server::demo::DemoSizeFromEnvironment();
    content.ownsDirectory = true;  // the app's own directory: anything unfinished there is replaced
    content.onProgress = std::move(onProgress);
    const server::demo::DemoContentResult made = server::demo::EnsureDemoContent(dir, content);
    if (!made.ok) {
        error = "cannot make the demo catalogue in " + dir.string() + ": " + made.error;
        return nullptr;
    }
    server::CatalogueServerOptions options;
    options.Directory = dir.string();
    options.BindAddress = "127.0.0.1";
    options.Port = 0;  // a free port; AppKey and TokenSecret empty: generated for this run
    std::unique_ptr<DemoBackend> backend(new DemoBackend());
    backend->mServer = std::make_unique<server::CatalogueServer>(options);
    // On failure the error text is copied before the return destroys `backend`, and the server
    // with it.
    if (!backend->mServer->Start()) {
        error = "cannot start the demo catalogue server: " + backend->mServer->Error();
        return nullptr;
    }
    Log::Info("vr360: demo catalogue served at " + backend->BaseUrl());
    return backend;
}

// Uses the same directory and size setting as Start, so both ask about the same content.
bool DemoBackend::IsMade(const std::filesystem::path& dataDir) {
    return server::demo::IsDemoContentFinished(dataDir / kDirectoryName, server::demo::DemoSizeFromEnvironment());
}

DemoBackend::~DemoBackend() {
    if (mServer) mServer->Stop();
}

std::string DemoBackend::BaseUrl() const { return mServer->BaseUrl(); }

// The reference must not be used after this object is gone.
const std::string& DemoBackend::AppKey() const { return mServer->AppKey(); }

}  // namespace vr360
