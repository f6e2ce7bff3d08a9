#include "catalogue/ThumbnailShelf.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "catalogue/ThumbnailCache.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/tasks/JobRunner.h"

namespace vr360 {

namespace {
// Pictures decode one at a time, on a worker of their own. They go up one a frame anyway, so a
// page's four are no later for it; and a software rasteriser draws each frame on every core, so
// four decodes at once (as a list reply makes its cards) made the frames they overlapped half as
// long again or more.
struct ThumbnailDecoder {
    JobRunner runner{1};
};
JobRunner& Decoder() { return Engine::Current().Owned<ThumbnailDecoder>().runner; }

// The URLs whose pictures were refused as too large to decode, in this run.
std::set<std::string>& RefusedUrls() {
    static std::set<std::string> urls;
    return urls;
}

void WriteLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Log::Info(line);
}
}  // namespace

ThumbnailShelf* ThumbnailShelf::Of(Scene& scene) {
    for (ThumbnailShelf* shelf : scene.FindComponents<ThumbnailShelf>()) {
        if (!shelf->IsDestroyed()) return shelf;
    }
    return nullptr;
}

std::shared_ptr<const ThumbnailShelf::Picture> ThumbnailShelf::Want(const std::string& url, const std::string& file,
                                                                    bool shown) {
    if (auto found = mEntries.find(url); found != mEntries.end()) {
        found->second->shown = found->second->shown || shown;
        return found->second->picture;
    }
    if (RefusedUrls().contains(url)) {
        auto refused = std::make_shared<Picture>();
        refused->ended = true;
        return refused;
    }
    // The first use of the cache directory in this process clears what killed writes left there.
    if (!file.empty()) ThumbnailCache::SweepOnce(std::filesystem::path(file).parent_path());
    auto entry = std::make_shared<Entry>();
    entry->url = url;
    entry->file = file;
    entry->shown = shown;
    mEntries.emplace(url, entry);
    std::shared_ptr<const Picture> picture = entry->picture;
    // The first step runs now; a load that ends at once (no task could start) ends the entry.
    entry->task = StartTask("ThumbnailLoad", Load(entry));
    if (!entry->task && !picture->ended) EndWithoutPicture(entry);
    return picture;
}

void ThumbnailShelf::Keep(const std::vector<std::string>& urls) {
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        if (std::find(urls.begin(), urls.end(), it->first) != urls.end()) {
            ++it;
            continue;
        }
        const std::shared_ptr<Entry> entry = it->second;
        it = mEntries.erase(it);
        if (entry->task) StopTask(entry->task);
        std::erase(mUploads, entry);
        // A card still waiting for it (none should be: the cards shown are kept) stops waiting.
        entry->picture->ended = true;
    }
}

std::size_t ThumbnailShelf::WaitingForUpload() const { return mUploads.size(); }

Task ThumbnailShelf::Load(std::shared_ptr<Entry> entry) {
    const int maxSide = ThumbnailCache::MaxSideFor(Screen::Height());
    std::error_code ec;
    if (!entry->file.empty() && std::filesystem::is_regular_file(entry->file, ec)) {
        auto read = [file = std::filesystem::path(entry->file), maxSide] { return ThumbnailCache::ReadCached(file, maxSide); };
        auto job = Decoder().Run(std::move(read), "ThumbnailRead");
        co_await job;
        Decoded(entry, job);
        co_return;
    }
    std::unique_ptr<WebRequest> request = WebRequest::Get(entry->url, WebRequest::kThumbnailMaxBytes);
    request->Send();
    co_await *request;
    if (request->IsError()) {
        Log::Info("ThumbnailDownload: サムネイルDLエラー :" + request->Error());
        EndWithoutPicture(entry);
        co_return;
    }
    std::optional<std::filesystem::path> file;
    if (!entry->file.empty()) file = std::filesystem::path(entry->file);
    auto store = [bytes = request->Data(), file, maxSide](std::stop_token stop) {
        return ThumbnailCache::DecodeAndStore(bytes, file, stop, maxSide);
    };
    request.reset();
    auto job = Decoder().Run(std::move(store), "ThumbnailDownload");
    co_await job;
    Decoded(entry, job);
}

void ThumbnailShelf::Decoded(const std::shared_ptr<Entry>& entry, JobResult<ThumbnailCache::Loaded>& job) {
    if (!job.Succeeded()) {
        EndWithoutPicture(entry);
        return;
    }
    ThumbnailCache::Loaded& loaded = job.Value();
    WriteLines(loaded.logLines);
    if (loaded.refused) RefusedUrls().insert(entry->url);
    if (!loaded.image) {
        EndWithoutPicture(entry);
        return;
    }
    entry->image = std::move(loaded.image);
    entry->levels = std::move(loaded.levels);
    mUploads.push_back(entry);
}

void ThumbnailShelf::EndWithoutPicture(const std::shared_ptr<Entry>& entry) {
    entry->picture->ended = true;
    if (auto found = mEntries.find(entry->url); found != mEntries.end() && found->second == entry) mEntries.erase(found);
}

void ThumbnailShelf::Update() {
    if (mUploads.empty()) return;
    // One upload a frame: a picture a card shows first, else the oldest prepared ahead.
    auto next = std::find_if(mUploads.begin(), mUploads.end(), [](const auto& entry) { return entry->shown; });
    if (next == mUploads.end()) next = mUploads.begin();
    const std::shared_ptr<Entry> entry = *next;
    mUploads.erase(next);
    TexturePtr texture = Texture::FromMipmaps(std::move(*entry->image), std::move(entry->levels));
    // Edges clamped as on the placeholder: no sliver of the opposite edge along the borders,
    // and the same sampler state, so the rasteriser draws both with the same shader.
    texture->SetWrap(TextureWrap::Clamp);
    entry->picture->texture = std::move(texture);
    entry->image.reset();
    entry->levels.clear();
    entry->picture->ended = true;
    // The rest wait for the next frames, which nothing else may ask for.
    if (!mUploads.empty()) Engine::Current().RequestFrame();
}

}  // namespace vr360
