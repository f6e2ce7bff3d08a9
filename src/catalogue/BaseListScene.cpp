/*
 * Pages through a loaded list of records and handles the controls and alerts around it. Once a
 * subclass has set mListItem and mTotalPageNum, InitUI draws the current page; from then on the
 * arrows move mCurrentPageNo and mStartIndex together, replace the cards and store the page in
 * AppObject, where Start picks it up again. Each new page is followed by ShelveNearbyPages, which
 * trims the thumbnail shelf and starts the task that prepares the neighbouring pages. Clicks reach
 * the scene through Bind, and named alerts are removed by looking up the name they were shown
 * under.
 */
#include "catalogue/BaseListScene.h"

#include <algorithm>
#include <variant>

#include "catalogue/ThumbnailCache.h"
#include "catalogue/ThumbnailShelf.h"
#include "core/AppObject.h"
#include "core/Constants.h"
#include "core/Utils.h"
#include "engine/gaze/EyeRaycaster.h"
#include "engine/gaze/GazeTarget.h"
#include "engine/gaze/RadialTimer.h"
#include "engine/gaze/ScreenFade.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextHolder.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {
const glm::vec3 kStereoAlertPosition{0.0f, 0.5f, 3.0f};
}

void BaseListScene::ReloadList(Task init) {
    // Comes before the network check, so a list load in progress is dropped even without a
    // network; the cards already shown stay in that case.
    StopAllTasks();
    if (!Utils::IsNetWorkConnect()) {
        ShowNetworkAlert();
        return;
    }
    DeleteListItems();
    // ListCount is 0 from here until the new list arrives, so nothing can index into the old
    // records.
    mListItem.reset();
    SetActive(mListReloadBtn, false);
    SetActive(mPagingObj, false);
    // The stopped "Init" may have been waiting behind its loading alert and can no longer remove
    // it, so it is removed here before the new run shows its own.
    DismissLoadingAlert();
    StartTask("Init", std::move(init));
}

void BaseListScene::SetActive(const ObjectRef& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

void BaseListScene::Awake() {
    // Made at most once, and in Awake, so that the shelf is in place before Start and the first
    // cards.
    if (!GetSceneObject()->GetComponent<ThumbnailShelf>()) GetSceneObject()->AddComponent<ThumbnailShelf>();
    SetActive(mPreviousBtn, false);
    SetActive(mNextBtn, false);
    SetActive(mListReloadBtn, false);
    if (!GazeSelects(AppObject::CurrentViewingMode())) {
        // Finger-drag mode: buttons are tapped; no gaze selection and no reticle.
        if (SceneObject* camera = mCamera.Get()) {
            if (auto* raycaster = camera->GetComponentInChildren<EyeRaycaster>(true)) raycaster->SetEnabled(false);
        }
        if (Reticle* reticle = mReticle.Get()) reticle->SetAlpha(0.0f);
    }
}

void BaseListScene::Start() {
    if (mPreviousSceneBtn) Bind(mPreviousSceneBtn.Get(), [](BaseListScene& s, SceneObject* o) { s.PreviousSceneBtn_Click(o); });
    const std::string& scene = GetScene()->GetName();
    if (scene == Constants::SCENE_NAME_CHANNEL) mCurrentPageNo = AppObject::channelCurrentPageNo();
    if (scene == Constants::SCENE_NAME_CONTENT) mCurrentPageNo = AppObject::contentCurrentPageNo();
    // Index of the page's first record, with pages counted from 1: page 1 gives 0, page 3 gives 3
    // * 4 - 4 = 8.
    mStartIndex = mCurrentPageNo * PageOfContentNum - PageOfContentNum;
    Bind(mListReloadBtn.Get(), [](BaseListScene& s, SceneObject* o) { s.ListReloadkBtn_Click(o); });
    Bind(mBackBtn.Get(), [](BaseListScene& s, SceneObject* o) { s.SceneBackBtn_Click(o); });
    if (AppObject::isVRMode()) {
        if (SceneObject* o = mListReloadBtn.Get()) o->GetTransform().SetPosition({5.75f, 3.0f, 6.0f});
        if (SceneObject* o = mPreviousSceneBtn.Get()) o->GetTransform().SetPosition({-5.75f, 3.0f, 6.0f});
        if (SceneObject* o = mPageTitleText.Get()) o->GetTransform().SetPosition({0.0f, 2.4f, 6.0f});
    }
}

// Needs mTotalPageNum and mListItem to be up to date, as the arrows, the page text and the cards
// are all built from them. The cards come before ShelveNearbyPages because its task waits for the
// cards it finds in the scene. Running it again after a reload is fine for the arrows: a later
// binding replaces the earlier one.
void BaseListScene::InitUI() {
    SetPagingBtnActive();
    SetPageText();
    AddListItems();
    ShelveNearbyPages();
    Bind(mPreviousBtn.Get(), [](BaseListScene& s, SceneObject* o) { s.PrevBtn_Click(o); });
    Bind(mNextBtn.Get(), [](BaseListScene& s, SceneObject* o) { s.NextBtn_Click(o); });
}

int BaseListScene::GetTotalPage() const {
    const std::size_t count = ListCount();
    // Rounds up so that a partly filled last page counts: 9 records give 12 / 4 = 3 pages, 8 give
    // 11 / 4 = 2, and none gives 3 / 4 = 0.
    return static_cast<int>((count + PageOfContentNum - 1) / PageOfContentNum);
}

void BaseListScene::SetPagingBtnActive() {
    if (AppObject::isVRMode()) {
        if (SceneObject* o = mPreviousBtn.Get()) o->GetTransform().SetPosition({-1.5f, 3.1f, 6.15f});
        if (SceneObject* o = mNextBtn.Get()) o->GetTransform().SetPosition({1.5f, 3.1f, 6.15f});
    }
    // The first page has no previous arrow and the last no next one; with a total of 0, page 1
    // shows neither.
    SetActive(mPreviousBtn, mCurrentPageNo > 1);
    SetActive(mNextBtn, mCurrentPageNo < mTotalPageNum);
}

void BaseListScene::SetPageText() {
    if (SceneObject* text = mPageText.Get()) {
        if (auto* holder = text->GetComponent<TextHolder>()) {
            holder->SetText(std::to_string(mCurrentPageNo) + " / " + std::to_string(mTotalPageNum));
        }
        if (AppObject::isVRMode()) text->GetTransform().SetPosition({-0.3f, 3.15f, 6.0f});
    }
}

void BaseListScene::StorePage() const {
    const std::string& scene = GetScene()->GetName();
    if (scene == Constants::SCENE_NAME_CHANNEL) AppObject::channelCurrentPageNo() = mCurrentPageNo;
    if (scene == Constants::SCENE_NAME_CONTENT) AppObject::contentCurrentPageNo() = mCurrentPageNo;
}

void BaseListScene::PrevBtn_Click(SceneObject* /*senderObj*/) {
    // Checked again here, although the arrow is hidden on the first page, since going lower would
    // make mStartIndex negative.
    if (mCurrentPageNo <= 1) return;
    --mCurrentPageNo;
    // Moves with the page number so that mStartIndex stays (mCurrentPageNo - 1) * 4, the value
    // Start works out.
    mStartIndex -= PageOfContentNum;
    DeleteListItems();
    AddListItems();
    ShelveNearbyPages();
    SetPagingBtnActive();
    StorePage();
    SetPageText();
}

void BaseListScene::NextBtn_Click(SceneObject* /*senderObj*/) {
    if (mCurrentPageNo >= mTotalPageNum) return;
    ++mCurrentPageNo;
    mStartIndex += PageOfContentNum;
    DeleteListItems();
    AddListItems();
    ShelveNearbyPages();
    SetPagingBtnActive();
    StorePage();
    SetPageText();
}

// The range may reach past either end of the list and is cut to fit: first -4 and count 12 on a
// list of 10 gives records 0 to 7. With no list the end is at most 0, so the loop never touches
// mListItem. Records without a thumbnail URL are left out, so the result can be shorter than the
// range.
std::vector<std::pair<std::string, std::string>> BaseListScene::ThumbnailsOf(int first, int count) const {
    std::vector<std::pair<std::string, std::string>> thumbnails;
    const int end = std::min(first + count, static_cast<int>(ListCount()));
    for (int index = std::max(first, 0); index < end; ++index) {
        const std::optional<std::string> url =
            std::visit([](const auto& record) { return record ? record->ThumbnailURL() : std::nullopt; },
                       (*mListItem)[static_cast<std::size_t>(index)]);
        if (!url || url->empty()) continue;
        const std::optional<std::string> name = ThumbnailCache::CacheFileName(*url);
        // A URL for which there is no cache file name is still listed, with an empty path.
        thumbnails.emplace_back(*url, name ? Constants::DOWNLOAD_PATH() + "/" + Constants::THUMBNAIL_DIR + "/" + *name
                                           : std::string());
    }
    return thumbnails;
}

void BaseListScene::ShelveNearbyPages() {
    // The task of the page just left would go on to prepare that page's neighbours, so it is
    // stopped before the shelf is trimmed.
    StopTask("PrepareNearbyPages");
    ThumbnailShelf* shelf = GetSceneObject()->GetComponent<ThumbnailShelf>();
    if (!shelf) return;
    std::vector<std::string> keep;
    // One range covers the previous, current and next page: on page 2 it runs from 0 to 11, on
    // page 1 from -4, which is cut to 0 to 7.
    for (const auto& [url, file] : ThumbnailsOf(mStartIndex - PageOfContentNum, 3 * PageOfContentNum)) keep.push_back(url);
    shelf->Keep(keep);
    StartTask("PrepareNearbyPages", PrepareNearbyPages());
}

Task BaseListScene::PrepareNearbyPages() {
    // The page shown goes first: nothing is prepared ahead until its cards have their pictures
    // (or have given up on them) and the shelf has uploaded them all.
    const Until pageDone{[this] {
        ThumbnailShelf* shelf = GetSceneObject()->GetComponent<ThumbnailShelf>();
        if (shelf && shelf->WaitingForUpload() > 0) return false;
        for (SceneObject* item : GetScene()->FindObjectsWithTag(TagNamOfListeItem)) {
            // Cards of the page just left may still be found by their tag after Destroy; they must
            // not hold up the new page.
            if (item->IsDestroyed()) continue;
            auto* card = item->GetComponent<BaseListItem>();
            // A card that has not started has no running tasks yet, so the count alone would make
            // it look finished.
            if (card && (!card->HasStarted() || card->RunningTaskCount() > 0)) return false;
        }
        return true;
    }};
    co_await pageDone;
    ThumbnailShelf* shelf = GetSceneObject()->GetComponent<ThumbnailShelf>();
    if (!shelf) co_return;
    // The next page goes first, then the previous one. From page 2 these start at 8 and 0; from
    // page 1 the second range ends at 0 and adds nothing.
    for (int page : {mStartIndex + PageOfContentNum, mStartIndex - PageOfContentNum}) {
        for (const auto& [url, file] : ThumbnailsOf(page, PageOfContentNum)) shelf->Want(url, file, false);
    }
}

void BaseListScene::DeleteListItems() {
    for (SceneObject* item : GetScene()->FindObjectsWithTag(TagNamOfListeItem)) item->Destroy();
}

// Does nothing for a missing control or one without a VRButton, so callers can pass the result of
// a lookup unchecked.
void BaseListScene::Bind(SceneObject* control, Operation operation) {
    if (!control) return;
    auto* button = control->GetComponent<VRButton>();
    if (!button) return;
    // The button keeps this reference instead of a plain pointer and looks the scene up at each
    // click, so a click that arrives after the scene component is gone is ignored.
    const ComponentRef<BaseListScene> self(this);
    button->callbackOnSelectComplete = [self, operation = std::move(operation)](SceneObject* sender) {
        if (BaseListScene* scene = self.Get()) operation(*scene, sender);
    };
}

void BaseListScene::WireForGaze(SceneObject* buttonObject, bool full) {
    if (!buttonObject) return;
    auto* button = buttonObject->GetComponent<VRButton>();
    SceneObject* camera = mCamera.Get();
    if (!button || !camera) return;
    button->m_CameraFade = camera->GetComponentInChildren<ScreenFade>(true);
    button->m_RadialTimer = camera->GetComponentInChildren<RadialTimer>(true);
    // Without `full` the button keeps the gaze target it already has.
    if (full) button->m_InteractiveItem = buttonObject->GetComponent<GazeTarget>();
}

SceneObject* BaseListScene::PlaceAlert(const ObjectRef& itemTemplate, const std::string& name) {
    const SceneObject* source = itemTemplate.Get();
    if (!source) return nullptr;
    SceneObject* alert = GetScene()->Instantiate(*source, mAlertObj.Get(), InstancePlacement::KeepLocal);
    if (!name.empty()) alert->SetName(name);
    // Set after the instance is made, so in the stereo mode it overrides the placement taken from
    // the template.
    if (AppObject::isVRMode()) alert->GetTransform().SetPosition(kStereoAlertPosition);
    return alert;
}

void BaseListScene::DestroyAlert(const std::string& name) {
    // The name must be the one passed to ShowAlert; the unnamed loading alert is tracked by
    // mLoardingAlertObj instead.
    if (SceneObject* alert = GetScene()->Find("AlertObject/" + name)) alert->Destroy();
}

void BaseListScene::ShowAlert(const ObjectRef& itemTemplate, const std::string& buttonName, bool fullWiring,
                              const std::string& name, Operation operation) {
    SceneObject* source = itemTemplate.Get();
    if (!source) return;
    // Wired on the template: a new button subscribes to the gaze kit as it is made.
    WireForGaze(source->FindChild(buttonName), fullWiring);
    SceneObject* alert = PlaceAlert(itemTemplate, name);
    // The click is bound on the copy, not on the template, so the operation belongs to this one
    // alert.
    if (alert) Bind(alert->FindChild(buttonName), std::move(operation));
}

void BaseListScene::ShowNetworkAlert() {
    ShowAlert(mNetworkAlertItemPrefab, "CloseButton", true, "NetworkAlert",
              [](BaseListScene& s, SceneObject* o) { s.NetworkAlertCloseBtn_Click(o); });
}

void BaseListScene::NetworkAlertCloseBtn_Click(SceneObject* /*senderObj*/) { DestroyAlert("NetworkAlert"); }

void BaseListScene::ShowDownloadAlert() {
    // Its button's gaze target is set in the template itself.
    ShowAlert(mDownloadAlertItemPrefab, "CloseButton", false, "DownloadAlert",
              [](BaseListScene& s, SceneObject* o) { s.DownLoadAlertCloseBtn_Click(o); });
}

void BaseListScene::DownLoadAlertCloseBtn_Click(SceneObject* /*senderObj*/) { DestroyAlert("DownloadAlert"); }

void BaseListScene::ShowReloadAlert() {
    ShowAlert(mReloadAlertItemPrefab, "ReloadButton", true, "ReloadAlert",
              [](BaseListScene& s, SceneObject* o) { s.ReloadBtn_Click(o); });
}

void BaseListScene::ReloadBtn_Click(SceneObject* senderObj) {
    // ReloadList removes only the loading alert, so this one has to go before the reload starts.
    DestroyAlert("ReloadAlert");
    ListReloadkBtn_Click(senderObj);
}

void BaseListScene::ShowLoadingAlert() {
    mLoardingAlertObj = PlaceAlert(mLoardingAlertItemPrefab, "");
}

void BaseListScene::DismissLoadingAlert() {
    if (SceneObject* alert = mLoardingAlertObj.Get()) alert->Destroy();
    // Cleared at once, so that later calls find no alert and a second dismissal does nothing.
    mLoardingAlertObj.Reset();
}

// Passes on each object and component reference the class declares; a new reference member needs a
// line here, and a subclass calls this version as well as visiting its own.
void BaseListScene::VisitRefs(RefVisitor& visit) {
    visit(mCamera);
    visit(mPreviousBtn);
    visit(mNextBtn);
    visit(mPageText);
    visit(mPageTitleText);
    visit(mBackBtn);
    visit(mListReloadBtn);
    visit(mPreviousSceneBtn);
    visit(mDownloadAlertItemPrefab);
    visit(mNetworkAlertItemPrefab);
    visit(mReloadAlertItemPrefab);
    visit(mReticle);
    visit(mItemObj);
    visit(mPagingObj);
    visit(mAlertObj);
    visit(mLoardingAlertObj);
    visit(mLoardingAlertItemPrefab);
}

}  // namespace vr360
