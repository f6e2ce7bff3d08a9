/*
 * Fills one card of a list: finds its child objects, puts texts on them and gets its thumbnail.
 * Setup must come before SetThumbnailURL, which needs the directory Setup derives. A picture that
 * the scene's ThumbnailShelf has ready goes on the card in SetThumbnailURL; otherwise Start
 * launches ShowThumbnail, which waits for it. mPictureShown links the two paths, so that Start
 * does not repeat the work for a picture already shown.
 */
#include "catalogue/BaseListItem.h"

#include <filesystem>
#include <memory>

#include "catalogue/ThumbnailCache.h"
#include "core/Constants.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextHolder.h"
#include "engine/storage/SafeName.h"

namespace vr360 {

namespace {
constexpr const char* kGradation = "ListItemBackgroundGradation/";
}  // namespace

// The copy is made in the template's own scene, so the template must belong to one.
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
    // A refused name leaves mFilePath empty; the picture is still asked for, with that empty path.
    if (auto name = ThumbnailCache::CacheFileName(*url, &why)) {
        mFilePath = mDirPath + "/" + *name;
    } else {
        Log::Info("ThumbnailCache: shown but not cached, the URL's last segment is refused (" + why + "): " +
                  SafeName::Quote(*url));
    }
    // A picture the scene's shelf has ready goes on the card now, before it is first drawn.
    SceneObject* card = GetSceneObject();
    ThumbnailShelf* shelf = card && card->GetScene() ? ThumbnailShelf::Of(*card->GetScene()) : nullptr;
    if (!shelf) return;
    mPicture = shelf->Want(*url, mFilePath, true);
    if (mPicture->ended && mPicture->texture) ShowPicture(mPicture->texture);
}

void BaseListItem::SetPartText(const ObjectRef& part, const std::optional<std::string>& text) {
    SceneObject* object = part.Get();
    if (!object) return;
    // No text gives an empty string, so the template's own text does not stay on the card.
    if (auto* holder = object->GetComponent<TextHolder>()) holder->SetText(text.value_or(""));
}

void BaseListItem::Start() {
    if (!mThumbnailURL || mThumbnailURL->empty() || mPictureShown) return;
    StartTask("Thumbnail", ShowThumbnail());
}

Task BaseListItem::ShowThumbnail() {
    if (!mPicture) {
        ThumbnailShelf* shelf = ThumbnailShelf::Of(*GetScene());
        if (!shelf) shelf = GetSceneObject()->AddComponent<ThumbnailShelf>();
        mPicture = shelf->Want(*mThumbnailURL, mFilePath, true);
    }
    // The local copy keeps the awaited picture alive if mPicture is replaced during the wait.
    const std::shared_ptr<const ThumbnailShelf::Picture> picture = mPicture;
    co_await picture;
    if (picture->texture) ShowPicture(picture->texture);
}

void BaseListItem::ShowPicture(const TexturePtr& texture) {
    SceneObject* thumbnail = mThumbnailObj.Get();
    if (!thumbnail) return;
    auto* renderer = thumbnail->GetComponent<Renderer>();
    if (!renderer || !renderer->GetSharedMaterial()) return;
    renderer->GetMaterial()->SetMainTexture(texture);
    // Set only once the texture has been handed to the material, so when an early try finds no
    // renderer or material, Start still tries again.
    mPictureShown = true;
}

// A new object reference in this class needs a line here, or the visitor does not see it.
void BaseListItem::VisitRefs(RefVisitor& visit) {
    visit(mThumbnailObj);
    visit(mTitleObj);
    visit(mAuthor);
    visit(mSammaryObj);
}

}  // namespace vr360
