/*
 * Loads the channel list and shows it as cards that open the content scene. Init is the path every
 * load takes, at the start, on reload and after the demo button: it waits for a demo catalogue in
 * the making, requests the list, waits for the reply and then shows either the cards or an alert.
 * The records go into the base class's mListItem, and each card's button carries its record's
 * index, by which a click finds the channel again. The choice is handed on through AppObject
 * before the scene changes.
 */
#include "catalogue/ChannelListScene.h"

#include <memory>

#include "catalogue/ChannelListItem.h"
#include "catalogue/LayoutConstants.h"
#include "core/AppObject.h"
#include "core/BackendSetup.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextHolder.h"
#include "engine/tasks/JobRunner.h"
#include "catalogue/ListRequestDone.h"
#include "service/CatalogueManager.h"
#include "vr/VRButton.h"

namespace vr360 {

namespace {
// What the list callback hands to the frame task that asked for it.
struct ChannelListReply {
    // Empty until the callback has run, and also when it brings no list; Init handles both the
    // same way.
    std::optional<ChannelDtoList> list;
};
}  // namespace

void ChannelListScene::Awake() {
    BaseListScene::Awake();
    Settings& settings = Engine::Current().GetSettings();
    settings.SetInt(Constants::IS_START, 1);
    settings.SetInt(Constants::GOGGLES_MODE, AppObject::isGoggles() ? 1 : 0);
    settings.SetInt(Constants::GYRO_MODE, AppObject::isGyroFlg() ? 1 : 0);
    settings.SetInt(Constants::VR_MODE, AppObject::isVRMode() ? 1 : 0);
    settings.Save();
}

void ChannelListScene::Start() {
    BaseListScene::Start();
    if (AppObject::isVRMode()) {
        // Comes before Init because it moves parts of the card template, and the cards copied from
        // it later take over those positions.
        settingInitPosition();
        StartTask("StartXR", mVrModeController.StartXR());
        mVrModeController.EnterVR();
    }
    StartTask("Init", Init());
}

void ChannelListScene::settingInitPosition() {
    if (SceneObject* camera = mCamera.Get()) camera->GetTransform().SetPosition({0.0f, 3.5f, 0.0f});
    if (SceneObject* title = mMenuTitle.Get()) {
        glm::vec3 local = title->GetTransform().GetLocalPosition();
        // A shift relative to where the title stands, so each further call would lower it again.
        local.y -= 0.005f;
        title->GetTransform().SetLocalPosition(local);
    }
    if (SceneObject* card = mChannelListItemPrefab.Get()) {
        if (SceneObject* back = card->FindChild("ListItemBackground")) back->GetTransform().SetPosition({0.0f, 0.3f, 0.0f});
        if (SceneObject* front = card->FindChild("ListItemBackgroundGradation")) {
            front->GetTransform().SetPosition({0.0f, 0.3f, -0.1f});
        }
    }
}

Task ChannelListScene::Init() {
    ShowLoadingAlert();
    // The demo catalogue still being made (or failed before: a reload tries again): the list
    // waits behind the loading alert, which tells how far the making is.
    BackendSetup& setup = BackendSetup::Current();
    if (setup.PollDemo() == BackendSetup::DemoState::Failed) setup.StartDemo();
    while (setup.PollDemo() == BackendSetup::DemoState::Making) {
        SetLoadingText(DemoMakingText(setup.DemoProgress()));
        co_await NextFrame{};
    }
    if (setup.PollDemo() == BackendSetup::DemoState::Failed) {
        DismissLoadingAlert();
        ShowReloadAlert();
        SetActive(mListReloadBtn, false);
        SetActive(mPagingObj, false);
        // mListItem is still unset on this path, so this adds no cards; it only brings the arrows,
        // page text and bindings up to date.
        InitUI();
        co_return;
    }
    SetLoadingText("Loading\u2026");
    std::shared_ptr<CatalogueManager> service = CatalogueManager::GetInstance();
    auto reply = std::make_shared<ChannelListReply>();
    // The callback holds the reply weakly and the task owns it: once the task has been stopped, a
    // late answer finds nothing to write to and is dropped.
    auto store = [weak = std::weak_ptr<ChannelListReply>(reply)](std::optional<ChannelDtoList> list) {
        if (auto target = weak.lock()) target->list = std::move(list);
    };
    // Held by this task: a reload or leaving the scene stops the task, which cancels the request.
    const RequestHandle request = service->getChannelList(std::move(store));
    const ListRequestDone done{service, &CatalogueManager::IsChannelListComplete};
    co_await NextFrame{};
    co_await done;
    OnCompleteChannelList(reply->list);
    DismissLoadingAlert();
    // A missing or empty reply leaves mListItem unset, as it was when this load began, so the
    // count alone tells success from failure.
    if (ListCount() > 0) {
        SetActive(mListReloadBtn, true);
        // Must be set before InitUI below, which builds the arrows and the page text from it.
        mTotalPageNum = GetTotalPage();
        SetActive(mPagingObj, true);
    } else {
        // Where the setup offers the demo catalogue, the alert has a button that starts it;
        // otherwise the user can only try again.
        if (setup.OffersDemo()) {
            ShowNoBackendAlert();
        } else {
            ShowReloadAlert();
        }
        SetActive(mListReloadBtn, false);
        SetActive(mPagingObj, false);
    }
    InitUI();
}

void ChannelListScene::ShowNoBackendAlert() {
    ShowAlert(mNoBackendAlertItemPrefab, "DemoButton", true, "NoBackendAlert",
              [](BaseListScene& s, SceneObject* o) { static_cast<ChannelListScene&>(s).DemoBtn_Click(o); });
}

void ChannelListScene::DemoBtn_Click(SceneObject* /*senderObj*/) {
    DestroyAlert("NoBackendAlert");
    // Started ahead of the reload, whose Init then waits behind the loading alert for as long as
    // the making goes on.
    BackendSetup::Current().StartDemo();
    ReloadList(Init());
}

void ChannelListScene::SetLoadingText(const std::string& text) {
    SceneObject* alert = mLoardingAlertObj.Get();
    SceneObject* line = alert ? alert->FindChild("AlertText") : nullptr;
    // Init calls this every frame while the demo is made, so the text is set only when it differs.
    // A missing alert, text line or holder is passed over.
    if (auto* holder = line ? line->GetComponent<TextHolder>() : nullptr; holder && holder->GetText() != text) holder->SetText(text);
}

void ChannelListScene::OnCompleteChannelList(const std::optional<ChannelDtoList>& list) {
    // Leaves mListItem untouched, so a failed load never turns into an empty but present list.
    if (!list || list->empty()) return;
    std::vector<ListRecord> records;
    records.reserve(list->size());
    for (const ChannelDtoPtr& channel : *list) records.emplace_back(channel);
    mListItem = std::move(records);
}

void ChannelListScene::AddListItems() {
    if (ListCount() == 0) return;
    SceneObject* itemTemplate = mChannelListItemPrefab.Get();
    if (!itemTemplate) return;
    const std::size_t count = ListCount();
    // Stops at four cards or at the end of the list: with 10 records, page 3 starts at 8 and makes
    // only the cards for 8 and 9.
    for (std::size_t i = 0; i < 4 && mStartIndex + i < count; ++i) {
        const std::size_t index = mStartIndex + i;
        // Wired on the template before the copy is made, for the same reason as in ShowAlert.
        WireForGaze(itemTemplate->FindChild("ListItemBackgroundGradation/Thumbnail"), true);
        ChannelListItem* item = ChannelListItem::Instantiate(*itemTemplate, std::get<ChannelDtoPtr>((*mListItem)[index]));
        SceneObject* card = item->GetSceneObject();
        const ListItemPlacement placement = ListItemPlacementFor(count, mStartIndex, i);
        card->GetTransform().SetPosition(placement.position);
        card->GetTransform().SetRotation(placement.rotation);
        card->SetParent(mItemObj.Get(), true);
        card->SetName(TagNamOfListeItem);
        // DeleteListItems and PrepareNearbyPages find the cards by this tag; an untagged card
        // would stay behind when the page changes.
        card->SetTag(TagNamOfListeItem);
        SceneObject* thumbnail = card->FindChild("ListItemBackgroundGradation/Thumbnail");
        Bind(thumbnail, [](BaseListScene& s, SceneObject* o) { static_cast<ChannelListScene&>(s).Thumbnail_Click(o); });
        if (thumbnail) {
            // The index counts through the whole list, not the page: the second card of page 3
            // carries 9.
            if (auto* button = thumbnail->GetComponent<VRButton>()) button->TagNo(static_cast<int>(index));
        }
    }
}

void ChannelListScene::Thumbnail_Click(SceneObject* senderObj) {
    if (!Utils::IsNetWorkConnect()) {
        ShowNetworkAlert();
        return;
    }
    auto* button = senderObj ? senderObj->GetComponent<VRButton>() : nullptr;
    // The number is checked against the list as it is now: after a reload has cleared it the count
    // is 0, so a click on an old card does nothing.
    if (!button || button->TagNo() < 0 || static_cast<std::size_t>(button->TagNo()) >= ListCount()) return;
    AppObject::selectedChannelDto() = std::get<ChannelDtoPtr>((*mListItem)[static_cast<std::size_t>(button->TagNo())]);
    Engine::Current().Scenes().LoadScene(Constants::SCENE_NAME_CONTENT);
}

void ChannelListScene::ListReloadkBtn_Click(SceneObject* /*senderObj*/) {
    ReloadList(Init());
}

void ChannelListScene::SceneBackBtn_Click(SceneObject* /*senderObj*/) {
    if (AppObject::isVRMode()) mVrModeController.ExitVR();
    StopAllTasks();
    // BaseListScene::Start reads this number, so the next visit opens on the first page.
    AppObject::channelCurrentPageNo() = 1;
    AppObject::selectedChannelDto().reset();
    Engine::Current().Scenes().LoadScene(Constants::SCENE_NAME_MENU);
}

void ChannelListScene::Update() {
    mVrModeController.PressedButton();
    if (BackKeyPressed()) {
        if (AppObject::isVRMode()) mVrModeController.ExitVR();
        Engine::Current().Scenes().LoadScene(Constants::SCENE_NAME_MENU);
    }
}

void ChannelListScene::VisitRefs(RefVisitor& visit) {
    // The base passes on the shared references; only those declared by this class follow.
    BaseListScene::VisitRefs(visit);
    visit(mMenuTitle);
    visit(mChannelListItemPrefab);
    visit(mNoBackendAlertItemPrefab);
}

}  // namespace vr360
