#include "catalogue/BaseListItem.h"

#include <filesystem>
#include <memory>

#include "catalogue/ThumbnailCache.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextHolder.h"
#include "engine/storage/SafeName.h"
#include "engine/tasks/JobRunner.h"

namespace vr360 {

namespace {
constexpr const char* kGradation = "ListItemBackgroundGradation/";

void WriteLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Log::Info(line);
}
}  // namespace

SceneObject* BaseListItem::InstantiateCard(const SceneObject& itemTemplate) {
    return itemTemplate.GetScene()->Instantiate(itemTemplate);
}

void BaseListItem::Setup(ListRecord record) {
    mDto = std::move(record);
    SceneObject* card = GetSceneObject();
    mThumbnailObj = card->FindChild(std::string(kGradation) + "Thumbnail");
    mTitleObj = card->FindChild(std::string(kGradation) + "Title");
    mSammaryObj = card->FindChild(std::string(kGradation) + "Sammary");
    Scene* scene = card->GetScene();
    if (scene && scene->GetName() == Constants::SCENE_NAME_CONTENT) {
        mAuthor = card->FindChild(std::string(kGradation) + "Author");
    }
    mDirPath = Constants::DOWNLOAD_PATH() + "/" + Constants::THUMBNAIL_DIR;
}

void BaseListItem::SetThumbnailURL(const std::optional<std::string>& url) {
    mThumbnailURL = url;
    mFilePath.clear();
    if (!url || url->empty()) return;
    std::string why;
    if (auto name = ThumbnailCache::CacheFileName(*url, &why)) {
        mFilePath = mDirPath + "/" + *name;
    } else {
        Log::Info("ThumbnailCache: shown but not cached, the URL's last segment is refused (" + why + "): " +
                  SafeName::Quote(*url));
    }
}

void BaseListItem::SetPartText(const ObjectRef& part, const std::optional<std::string>& text) {
    SceneObject* object = part.Get();
    if (!object) return;
    if (auto* holder = object->GetComponent<TextHolder>()) holder->SetText(text.value_or(""));
}

void BaseListItem::Start() {
    if (!mThumbnailURL || mThumbnailURL->empty()) return;
    std::error_code ec;
    if (!mFilePath.empty() && std::filesystem::is_regular_file(mFilePath, ec)) {
        StartTask("ThumbnailRead", ThumbnailRead());
    } else {
        StartTask("ThumbnailDownload", ThumbnailDownload());
    }
}

Task BaseListItem::ThumbnailRead() {
    auto read = [file = std::filesystem::path(mFilePath)] { return ThumbnailCache::ReadCached(file); };
    auto job = RunJob(std::move(read), "ThumbnailRead");
    co_await job;
    if (!job.Succeeded()) co_return;
    WriteLines(job.Value().logLines);
    if (job.Value().image) ShowPicture(std::move(*job.Value().image));
}

Task BaseListItem::ThumbnailDownload() {
    std::unique_ptr<WebRequest> request = WebRequest::Get(*mThumbnailURL);
    request->Send();
    co_await *request;
    if (request->IsError()) {
        Log::Info("ThumbnailDownload: サムネイルDLエラー :" + request->Error());
        co_return;
    }
    std::optional<std::filesystem::path> file;
    if (!mFilePath.empty()) file = std::filesystem::path(mFilePath);
    auto store = [bytes = request->Data(), file](std::stop_token stop) {
        return ThumbnailCache::DecodeAndStore(bytes, file, stop);
    };
    request.reset();
    auto job = RunJob(std::move(store), "ThumbnailDownload");
    co_await job;
    if (!job.Succeeded()) co_return;
    WriteLines(job.Value().logLines);
    if (job.Value().image) ShowPicture(std::move(*job.Value().image));
}

void BaseListItem::ShowPicture(PixelImage image) {
    SceneObject* thumbnail = mThumbnailObj.Get();
    if (!thumbnail) return;
    auto* renderer = thumbnail->GetComponent<Renderer>();
    if (!renderer || !renderer->GetSharedMaterial()) return;
    renderer->GetMaterial()->SetMainTexture(Texture::FromImage(std::move(image)));
    mPictureShown = true;
}

void BaseListItem::VisitRefs(RefVisitor& visit) {
    visit(mThumbnailObj);
    visit(mTitleObj);
    visit(mAuthor);
    visit(mSammaryObj);
}

}  // namespace vr360
