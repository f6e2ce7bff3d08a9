/*
 * Shows the selected channel's contents as pages of cards and lets the user stream, download, play
 * or delete them. Start sets mCheckPath before it launches the sweep and Init, since both build
 * paths from it; Init fetches the list, fills mListItem and has the page built. A card's buttons
 * carry their record's list index, which the click handlers turn back into a record and store in
 * AppObject::selectedContentDto, where the later steps read it. Whether a content is installed is
 * judged by its directory on the disk: ContentDownLoad plays it if that exists, and otherwise
 * starts StartDownload, which calls ContentDownLoad again once the install is done.
 */
#include "catalogue/ContentListScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "catalogue/ContentListItem.h"
#include "catalogue/InstallStaging.h"
#include "catalogue/Installer.h"
#include "catalogue/LayoutConstants.h"
#include "catalogue/ListRequestDone.h"
#include "core/AppObject.h"
#include "core/BackKey.h"
#include "core/Constants.h"
#include "core/PlayTypes.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextHolder.h"
#include "engine/storage/SafeName.h"
#include "engine/storage/StorageBackend.h"
#include "engine/tasks/JobRunner.h"
#include "package/PackagePaths.h"
#include "service/CatalogueManager.h"
#include "service/ChannelId.h"
#include "vr/VRButton.h"
#include "vr/WrapTextMesh.h"

namespace vr360 {

namespace fs = std::filesystem;

namespace {

// Path from a card to the object that holds its buttons; with the button's name appended it is
// what FindChild takes, on the template as on the finished card.
constexpr const char* kGradation = "ListItemBackgroundGradation/";

// Where the list request puts its result for Init. An unset list stands for no reply and for a
// request never sent, so Init needs no separate error path.
struct ContentListReply {
    std::optional<ContentDtoList> list;
};

void LoadScene(const std::string& name) { Engine::Current().Scenes().LoadScene(name); }

// Changes nothing if the button is gone or the material is missing, so a card keeps its former
// look rather than losing its material.
void SetButtonMaterial(const ObjectRef& button, const MaterialPtr& material) {
    SceneObject* object = button.Get();
    if (!object || !material) return;
    if (auto* renderer = object->GetComponent<Renderer>()) renderer->SetSharedMaterial(material);
}

}  // namespace

void ContentListScene::Start() {
    BaseListScene::Start();
    if (AppObject::isVRMode()) {
        settingInitPosition();
        StartTask("StartXR", mVrModeController.StartXR());
        mVrModeController.EnterVR();
    }
    // SweepContents copies this path as it runs and ContentDirectory appends the content id to it,
    // so it has to be set before either task starts.
    mCheckPath = Constants::DOWNLOAD_PATH() + "/" + Constants::CONTENTS_DIR;
    std::error_code ec;
    Utils::IsCreateDirectory(mCheckPath, ec);
    // What an install or a delete left half-done (the app ended while it ran) goes now.
    StartTask("SweepContents", SweepContents());
    StartTask("Init", Init());
}

// Moves the camera and title for VR and edits the card template itself, not a card. It therefore
// has to run before Init builds cards, which are clones of that template. The title's shift is
// relative: each further call would lower it by another 0.005.
void ContentListScene::settingInitPosition() {
    if (SceneObject* camera = mCamera.Get()) camera->GetTransform().SetPosition({0.0f, 3.5f, 0.0f});
    if (SceneObject* title = mMenuTitle.Get()) {
        glm::vec3 local = title->GetTransform().GetLocalPosition();
        local.y -= 0.005f;
        title->GetTransform().SetLocalPosition(local);
    }
    if (SceneObject* card = mContentListItemPrefab.Get()) {
        if (SceneObject* back = card->FindChild("ContentListItem")) back->GetTransform().SetPosition({-1.72f, 0.1f, 4.1f});
        if (SceneObject* front = card->FindChild("ListItemBackgroundGradation")) {
            front->GetTransform().SetPosition({-1.72f, 0.1f, 4.0f});
        }
    }
}

// Loads the list and builds the page, on opening and again on a reload. A bad channel id, a failed
// request and an empty list all pass through OnCompleteContentList without storing records; with
// none in the list, the reload alert takes the place of the paging controls.
Task ContentListScene::Init() {
    ShowLoadingAlert();
    const ChannelDtoPtr channel = AppObject::selectedChannelDto();
    // A missing channel and a channel without an id both end up as an id that does not parse, so
    // the one test below covers them.
    const std::optional<std::int32_t> channelId = channel ? ParseChannelId(channel->ChannelID().value_or("")) : std::nullopt;
    auto reply = std::make_shared<ContentListReply>();
    if (!channelId) {
        Log::Info("ContentList: the selected channel's id is no decimal integer: " +
                  SafeName::Quote(channel ? channel->ChannelID().value_or("") : std::string()));
    } else {
        std::shared_ptr<CatalogueManager> service = CatalogueManager::GetInstance();
        // The callback holds the reply only weakly: if this task has been stopped, its frame and
        // the reply are gone, lock() gives null and a late result is dropped.
        auto store = [weak = std::weak_ptr<ContentListReply>(reply)](std::optional<ContentDtoList> list) {
            if (auto target = weak.lock()) target->list = std::move(list);
        };
        // Held by this task: a reload or leaving the scene stops the task, which cancels the request.
        const RequestHandle request = service->getContentList(*channelId, std::move(store));
        // Keeps the service alongside the completion test, so that the wait below asks the same
        // instance that took the request.
        const ListRequestDone done{service, &CatalogueManager::IsContentListComplete};
        co_await NextFrame{};
        co_await done;
    }
    // Runs after the wait has ended, whether or not a list arrived; an unset one is accepted.
    OnCompleteContentList(reply->list);
    DismissLoadingAlert();
    if (ListCount() > 0) {
        SetActive(mListReloadBtn, true);
        mTotalPageNum = GetTotalPage();
        SetActive(mPagingObj, true);
        if (SceneObject* title = mPageTitleText.Get()) {
            if (auto* text = title->GetComponent<TextHolder>()) text->SetText(channel->Title().value_or(""));
            if (auto* wrap = title->GetComponent<WrapTextMesh>()) wrap->Wrap(WrapWidth);
        }
    } else {
        ShowReloadAlert();
        SetActive(mListReloadBtn, false);
        SetActive(mPagingObj, false);
    }
    // Comes before InitUI because it may change mCurrentPageNo and mStartIndex, so the page with
    // the linked card is already chosen when the UI is set up. Opening the content waits until
    // after InitUI, so that its card is there if only a download can play it.
    const ContentDtoPtr linked = TakeLinkedContent();
    InitUI();
    if (linked) OpenLinked(linked);
}

// Finds the record a link asked for and turns to its page. Returns null if no link is pending or
// the id is not in the list.
ContentDtoPtr ContentListScene::TakeLinkedContent() {
    if (!AppObject::openContentId()) return nullptr;
    // Copied out before the reset, which consumes the link: a reload of this list or a later visit
    // does not open the same content again.
    const std::string id = *AppObject::openContentId();
    AppObject::openContentId().reset();
    for (std::size_t i = 0; i < ListCount(); ++i) {
        const ContentDtoPtr& record = std::get<ContentDtoPtr>((*mListItem)[i]);
        if (!record || record->ContentID().value_or("") != id) continue;
        // Integer division gives the page counted from 0. With four to a page, index 9 gives 9 / 4
        // + 1 = page 3, whose start index is (3 - 1) * 4 = 8.
        mCurrentPageNo = static_cast<int>(i) / PageOfContentNum + 1;
        mStartIndex = (mCurrentPageNo - 1) * PageOfContentNum;
        StorePage();
        return record;
    }
    Log::Warning("ContentList: the linked content " + SafeName::Quote(id) + " is not in this channel's list");
    // The requested view goes with the link, so it does not carry over to a content the user picks
    // by hand. OpenLinked does the same when it can play nothing at once.
    AppObject::openView().reset();
    return nullptr;
}

// Tries the ways to play in order: the installed copy first, which needs no network, then
// streaming. It passes no sender, which works because the streaming path ignores it and the
// installed path needs none; only a download uses the button.
void ContentListScene::OpenLinked(const ContentDtoPtr& content) {
    AppObject::selectedContentDto() = content;
    const std::optional<std::string> directory = ContentDirectory(*content);
    const PlayType* playType = FindPlayType(content->PlayType().value_or(""));
    if (directory && playType && Utils::IsExists(*directory, false)) {
        ContentDownLoad(nullptr);  // installed: plays it
        return;
    }
    if (playType && playType->streams && Utils::IsNetWorkConnect()) {
        ContentStreaming(nullptr);
        return;
    }
    // Only a download plays it: its card is on view with the download button.
    Log::Info("ContentList: the linked content " + SafeName::Quote(content->ContentID().value_or("")) +
              " plays once downloaded; its card offers the download");
    AppObject::openView().reset();
}

// Turns the reply into the list records the base scene pages through. For an unset or empty list
// it returns early and leaves mListItem as it was.
void ContentListScene::OnCompleteContentList(const std::optional<ContentDtoList>& list) {
    if (!list || list->empty()) return;
    std::vector<ListRecord> records;
    records.reserve(list->size());
    for (const ContentDtoPtr& content : *list) records.emplace_back(content);
    mListItem = std::move(records);
}

// The single place where a content id from the catalogue becomes a directory path. The id has to
// pass as one path component first; a refused id gives nullopt, and callers then offer no
// download, play or delete.
std::optional<std::string> ContentListScene::ContentDirectory(const ContentDto& content) const {
    const std::string id = content.ContentID().value_or("");
    if (auto broken = SafeName::CheckComponent(id)) {
        Log::Info("ContentList: no download, play or delete for the content id " + SafeName::Quote(id) + ", refused: " +
                  *broken);
        return std::nullopt;
    }
    return mCheckPath + "/" + id;
}

// Builds the cards of the page that begins at mStartIndex and sets each one's buttons by what is
// on the disk at that moment. Installing or deleting later changes the affected card directly,
// without a rebuild.
void ContentListScene::AddListItems() {
    if (ListCount() == 0) return;
    SceneObject* itemTemplate = mContentListItemPrefab.Get();
    if (!itemTemplate) return;
    // Done on the template before the loop, so that the clones are made from buttons already
    // wired.
    for (const char* name : {"StreamingPlayButton", "ContentDLButton", "DeleteButton"}) {
        WireForGaze(itemTemplate->FindChild(std::string(kGradation) + name), false);
    }
    const std::size_t count = ListCount();
    // The second condition ends a short last page: with 10 records and mStartIndex 8, only slots 0
    // and 1 get a card.
    for (std::size_t i = 0; i < 4 && mStartIndex + i < count; ++i) {
        const std::size_t index = mStartIndex + i;
        const ContentDtoPtr& record = std::get<ContentDtoPtr>((*mListItem)[index]);
        ContentListItem* item = ContentListItem::Instantiate(*itemTemplate, record);
        SceneObject* card = item->GetSceneObject();
        const ListItemPlacement placement = ListItemPlacementFor(count, mStartIndex, i);
        card->GetTransform().SetPosition(placement.position);
        card->GetTransform().SetRotation(placement.rotation);
        card->SetParent(mItemObj.Get(), true);
        card->SetName(TagNamOfListeItem);
        card->SetTag(TagNamOfListeItem);

        // Binds the handler and tags the button with the index in the whole list, not the slot on
        // the page: slot 2 of a page that starts at 4 gets 6. RecordOf relies on this.
        const auto bindButton = [&](const char* name, Operation operation) -> SceneObject* {
            SceneObject* button = card->FindChild(std::string(kGradation) + name);
            Bind(button, std::move(operation));
            if (button) {
                if (auto* vr = button->GetComponent<VRButton>()) vr->TagNo(static_cast<int>(index));
            }
            return button;
        };
        bindButton("StreamingPlayButton",
                   [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).StreamingButton_Click(o); });
        // This member and mDeleteButtonObj are overwritten for each card and refer to the last one
        // after the loop. DeleteButton_Click points both at the clicked card before they are used
        // to change its look.
        mContentDLButtonObj = bindButton(
            "ContentDLButton", [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).ContentDLButton_Click(o); });
        mDeleteButtonObj = bindButton(
            "DeleteButton", [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).DeleteButton_Click(o); });

        const std::optional<std::string> directory = ContentDirectory(*record);
        // A refused id rules out whatever needs a directory, but the card stays and its streaming
        // button still works, as streaming touches no local path.
        if (!directory) {
            SetActive(mContentDLButtonObj, false);
            SetActive(mDeleteButtonObj, false);
            continue;
        }
        mContentIDPath = *directory;
        // An installed content gets the play look on its download button and keeps the delete
        // button; for others there is nothing to delete, so that button is hidden.
        if (Utils::IsExists(mContentIDPath, false)) {
            SetButtonMaterial(mContentDLButtonObj, mPlayMaterial);
        } else {
            SetActive(mDeleteButtonObj, false);
        }
    }
}

// Maps a clicked button back to its record through the index that AddListItems stored. Gives null
// for no sender, no VRButton, a negative tag or an index past the end of the current list, so
// callers need only test the result.
ContentDtoPtr ContentListScene::RecordOf(SceneObject* senderObj) const {
    auto* button = senderObj ? senderObj->GetComponent<VRButton>() : nullptr;
    if (!button || button->TagNo() < 0 || static_cast<std::size_t>(button->TagNo()) >= ListCount()) return nullptr;
    return std::get<ContentDtoPtr>((*mListItem)[static_cast<std::size_t>(button->TagNo())]);
}

// The running task is itself the state, so there is no flag to reset: a finished or stopped
// download stops counting. mWaitingFlg is something else, as it is cleared while the download
// still runs.
bool ContentListScene::IsDownloading() const { return RunningTaskCount("StartDownload") > 0; }

void ContentListScene::StreamingButton_Click(SceneObject* senderObj) {
    // While a download runs only its popup's cancel button acts (a card can still be gazed at
    // beside the popup).
    if (IsDownloading()) return;
    if (!Utils::IsNetWorkConnect()) {
        ShowNetworkAlert();
        return;
    }
    ContentDtoPtr record = RecordOf(senderObj);
    if (!record) return;
    AppObject::selectedContentDto() = record;
    ContentStreaming(senderObj);
}

// Plays the record in selectedContentDto, which the caller has to set first. The movie URL is
// stored before the scene change, for the player scene to find. An unknown play type or one that
// does not stream does nothing.
void ContentListScene::ContentStreaming(SceneObject* /*senderObj*/) {
    const ContentDtoPtr& content = AppObject::selectedContentDto();
    const PlayType* playType = content ? FindPlayType(content->PlayType().value_or("")) : nullptr;
    if (!playType || !playType->streams) return;
    AppObject::movieURL() = content->StreamingURL();
    LoadScene(playType->playerScene);
}

// One button serves for both download and play; which of them happens is decided from the disk at
// the click, not from the material shown. The refusal during a download also keeps
// selectedContentDto on the content being installed, which StartDownload relies on when it
// finishes.
void ContentListScene::ContentDLButton_Click(SceneObject* senderObj) {
    if (IsDownloading()) return;
    ContentDtoPtr record = RecordOf(senderObj);
    if (!record) return;
    AppObject::selectedContentDto() = record;
    Log::Info("Description" + record->Description());
    ContentDownLoad(senderObj);
}

// Resolves the selected content's paths and picks its player scene. Reached from a click, from a
// link to an installed content and from the end of a download.
void ContentListScene::ContentDownLoad(SceneObject* senderObj) {
    const ContentDtoPtr content = AppObject::selectedContentDto();
    if (!content) return;
    if (!ContentDirectory(*content)) return;
    const std::optional<PackagePaths> paths =
        PackagePaths::Resolve(mCheckPath, content->ContentID().value_or(""), content->DownloadURL().value_or(""));
    if (!paths) {
        // The name becomes a path on disk and the player's source: one that is no file name
        // (or would leave the content's directory) opens nothing.
        Log::Info("ContentList: the package name of " + SafeName::Quote(content->DownloadURL().value_or("")) +
                  " is refused");
        return;
    }
    mFilename = paths->Filename;
    mContentIDPath = paths->ContentDir.string();
    // A play type without a player stops here, so nothing is downloaded that could not be played
    // afterwards.
    if (const PlayType* playType = FindPlayType(content->PlayType().value_or("")))
        PreparationPlay(senderObj, playType->playerScene);
}

// Plays the content if its directory exists, else downloads it. The sender matters only for the
// download, which changes that button's look at the end.
void ContentListScene::PreparationPlay(SceneObject* senderObj, const std::string& LoadSceneName) {
    if (Utils::IsExists(mContentIDPath, false)) {
        const ContentDtoPtr& content = AppObject::selectedContentDto();
        const std::optional<PackagePaths> paths =
            PackagePaths::Resolve(mCheckPath, content->ContentID().value_or(""), content->DownloadURL().value_or(""));
        if (!paths) return;
        AppObject::movieURL() = paths->MovieURL(content->PlayType().value_or(""));
        LoadScene(LoadSceneName);
    } else {
        StartContentDownload(senderObj);
    }
}

// Hides the controller for as long as the popup is up. Every way out has to show it again: here
// when there is no network, in StartDownload on success and failure, and in
// DownloarCancelBtn_Click on a cancel.
void ContentListScene::StartContentDownload(SceneObject* senderObj) {
    SetActive(mController, false);
    if (!Utils::IsNetWorkConnect()) {
        ShowNetworkAlert();
        SetActive(mController, true);
        return;
    }
    mWaitingFlg = true;
    // The popup has to exist before the task starts, because StartDownload looks up the progress
    // bar and percentage inside it by name.
    ShowDownloadPopup();
    StartTask("StartDownload", StartDownload(senderObj));
}

// Without a popup prefab this returns early and the download still runs, only without a display,
// as ShowDownloadProgress skips missing objects.
void ContentListScene::ShowDownloadPopup() {
    SceneObject* source = mDownloadPopupItemPrefab.Get();
    if (!source) return;
    WireForGaze(source->FindChild("DownloarCancelButton"), false);
    SceneObject* popup = GetScene()->Instantiate(*source, mAlertObj.Get(), InstancePlacement::KeepLocal);
    // StartDownload's lookups and the DestroyAlert calls use this exact name, so it must change in
    // all of them together.
    popup->SetName("DownloadPopup");
    if (SceneObject* name = popup->FindChild("GameObject/ContentName")) {
        if (auto* text = name->GetComponent<TextHolder>()) text->SetText(AppObject::selectedContentDto()->Title().value_or(""));
    }
    Bind(popup->FindChild("DownloarCancelButton"),
         [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).DownloarCancelBtn_Click(o); });
    if (AppObject::isVRMode()) {
        popup->GetTransform().SetPosition({0.0f, 0.5f, 3.0f});
        // The text and the label are placed after the popup, since moving the parent afterwards
        // would carry them along.
        if (SceneObject* text = popup->FindChild("Percentage")) text->GetTransform().SetPosition({-0.08f, 0.01f, 2.7f});
        if (SceneObject* label = popup->FindChild("DownloarCancelButton/DownlaodCancel")) {
            label->GetTransform().SetPosition({1.22f, -0.48f, 2.5f});
        }
    }
    // The token is asked for by the installer that StartDownload runs.
}

// Turns a fraction into the bar's fill and a whole percentage. For example 0.001 shows 1%, 1.2 is
// clamped to a full bar and 100%, and 0.995 already shows 100%, so that figure can appear before
// the install has ended.
DownloadReading ReadDownloadProgress(float fraction) {
    // The popup reads exactly one half as nothing done yet: an empty bar and "0%".
    if (fraction == 0.5f) return {0.0f, 0};
    const float clamped = std::clamp(fraction, 0.0f, 1.0f);
    // Rounded up, so that any progress at all shows at least 1%; computed in double so that a
    // fraction such as 0.25 gives 25 and not 26.
    return {clamped, static_cast<int>(std::ceil(static_cast<double>(clamped) * 100.0))};
}

// Called once per frame by StartDownload; the bar and the text are updated independently, and
// either may be missing.
void ContentListScene::ShowDownloadProgress(float fraction) {
    const DownloadReading reading = ReadDownloadProgress(fraction);
    if (SceneObject* bar = mProgressBar.Get()) {
        // The fill's mesh starts at its origin; a zero scale would be degenerate.
        glm::vec3 scale = bar->GetTransform().GetLocalScale();
        scale.x = std::max(reading.Fill, 0.0001f);
        bar->GetTransform().SetLocalScale(scale);
    }
    if (auto* holder = mPercentage.Get() ? mPercentage.Get()->GetComponent<TextHolder>() : nullptr) {
        holder->SetText(std::to_string(reading.Percent) + "%");
    }
    // A fraction of exactly one half is neither logged nor remembered, so the 0% it displays does
    // not disturb the sequence of logged values.
    if (fraction != 0.5f && reading.Percent != mLoggedPercent) {
        // Once per change, not once per frame.
        mLoggedPercent = reading.Percent;
        Log::Info(std::to_string(reading.Percent));
    }
}

// Runs one install frame by frame and then plays the content or shows the download alert. A cancel
// stops the task at its co_await, so nothing after the loop runs in that case.
Task ContentListScene::StartDownload(SceneObject* senderObj) {
    // The button's card can be destroyed while the install is under way, so the raw pointer is not
    // used across frames; the reference is asked again at the end and may give null.
    const ObjectRef sender(senderObj);
    mProgressBar = GetScene()->Find("DownloadPopup/DownloadAlertBack/Canvas/ProgressBar", true);
    mPercentage = GetScene()->Find("DownloadPopup/Percentage", true);
    // No percentage is ever -1, so the first reading of a new download, 0, is logged as well.
    mLoggedPercent = -1;
    ShowDownloadProgress(0.0f);
    InstallerOptions options;
    options.ContentsDir = mCheckPath;
    options.EffectivenessTime = EFFECTIVENESS_TIME;
    // Held by this task: a cancel (stopping the task) or leaving the scene cancels the install,
    // which then leaves nothing that counts as installed.
    std::unique_ptr<Installer> installer = Installer::Start(*AppObject::selectedContentDto(), options);
    while (!installer->Poll()) {
        // The flag set by StartContentDownload covers only the wait for the token; it drops as
        // soon as the installer is in another phase.
        if (installer->Phase() != InstallPhase::WaitingForToken) mWaitingFlg = false;
        ShowDownloadProgress(installer->Progress());
        co_await NextFrame{};
    }
    // Needed besides the line in the loop: an install that ends while still waiting for the token,
    // or before the first pass, would leave the flag set.
    mWaitingFlg = false;
    if (installer->Phase() == InstallPhase::Installed) {
        ShowDownloadProgress(1.0f);
        if (SceneObject* button = sender.Get()) {
            if (auto* renderer = button->GetComponent<Renderer>()) renderer->SetSharedMaterial(mPlayMaterial);
            if (SceneObject* card = button->GetParent()) {
                // The download button's parent is the object named by kGradation, so the delete
                // button is its direct child and needs no prefix here.
                mDeleteButtonObj = card->FindChild("DeleteButton");
                SetActive(mDeleteButtonObj, true);
            }
        }
        SetActive(mController, true);
        DestroyAlert("DownloadPopup");
        // The directory now exists, so this call takes the play branch of PreparationPlay and
        // loads the player scene.
        ContentDownLoad(sender.Get());
        co_return;
    }
    Log::Info("ContentList: " + installer->Error());
    SetActive(mController, true);
    DestroyAlert("DownloadPopup");
    ShowDownloadAlert();
}

// Stopping the task destroys its frame and with it the installer. The clean-up at the end of
// StartDownload is then not reached, so the flag, the controller and the popup are put right here.
void ContentListScene::DownloarCancelBtn_Click(SceneObject* /*senderObj*/) {
    StopTask("StartDownload");
    mWaitingFlg = false;
    SetActive(mController, true);
    DestroyAlert("DownloadPopup");
}

// Only asks for confirmation. It notes the record and this card's two buttons, so that
// OKBtn_Click, whose own sender is the alert's button, knows what to delete and which card to
// change.
void ContentListScene::DeleteButton_Click(SceneObject* senderObj) {
    if (IsDownloading()) return;
    ContentDtoPtr record = RecordOf(senderObj);
    if (!record) return;
    AppObject::selectedContentDto() = record;
    if (SceneObject* parent = senderObj->GetParent()) {
        mDeleteButtonObj = parent->FindChild("DeleteButton");
        mContentDLButtonObj = parent->FindChild("ContentDLButton");
    }
    ShowDeleteAlert();
}

void ContentListScene::ShowDeleteAlert() {
    SceneObject* source = mDeleteAlertItemPrefab.Get();
    if (!source) return;
    WireForGaze(source->FindChild("OKButton"), false);
    WireForGaze(source->FindChild("CancelButton"), false);
    SceneObject* alert = GetScene()->Instantiate(*source, mAlertObj.Get(), InstancePlacement::KeepLocal);
    alert->SetName("DeleteAlert");
    if (AppObject::isVRMode()) {
        alert->GetTransform().SetPosition({0.0f, 0.5f, 3.0f});
        if (SceneObject* text = alert->FindChild("AlertText")) text->GetTransform().SetPosition({0.42f, 0.43f, 2.0f});
    }
    Bind(alert->FindChild("OKButton"), [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).OKBtn_Click(o); });
    Bind(alert->FindChild("CancelButton"),
         [](BaseListScene& s, SceneObject* o) { static_cast<ContentListScene&>(s).CancelBtn_Click(o); });
}

// Deletes the content selected by DeleteButton_Click. If its directory is already gone there is
// nothing to move, and the card is still put back to its download look.
void ContentListScene::OKBtn_Click(SceneObject* /*senderObj*/) {
    DestroyAlert("DeleteAlert");
    const ContentDtoPtr content = AppObject::selectedContentDto();
    if (!content) return;
    const std::optional<std::string> directory = ContentDirectory(*content);
    if (!directory) return;
    std::error_code ec;
    if (fs::exists(*directory, ec)) {
        // Moved aside first, within "Downlords" and under the name the library's sweep knows
        // (ContentLibrary), so the content stops counting as installed at once and whole; the
        // deletion blocks on the disk and runs on the job runner, and what it cannot remove is
        // swept later.
        const fs::path aside =
            fs::path(mCheckPath) / (".removing-" + *content->ContentID() + "-" + StagingDirectory::RandomSuffix());
        fs::rename(*directory, aside, ec);
        if (ec) {
            // Still installed: the card keeps its play look.
            Log::Info("ContentList: cannot delete " + SafeName::Quote(*directory) + ": " + ec.message());
            return;
        }
        StartTask("RemoveContent", RemoveContent(aside));
    }
    SetButtonMaterial(mContentDLButtonObj, mDownlordMaterial);
    SetActive(mDeleteButtonObj, false);
}

// The path is taken by value because the task outlives the caller's local variable, and the job
// gets its own copy. The job returns its failure as text, empty on success, so that the logging
// happens back in the task.
Task ContentListScene::RemoveContent(fs::path aside) {
    auto remove = [aside] {
        std::error_code ec;
        fs::remove_all(aside, ec);
        return ec ? "ContentList: left behind " + SafeName::Quote(aside.string()) + ": " + ec.message() : std::string();
    };
    auto job = RunJob(std::move(remove), "RemoveContent");
    co_await job;
    if (job.Succeeded() && !job.Value().empty()) Log::Info(job.Value());
    // Runs even if the deletion failed, since the rename in OKBtn_Click has already changed what
    // is stored.
    Storage().Persist("delete");
}

// Clears leftovers on the job runner, so a large one does not hold up the scene's opening. The
// directory is copied into the job, which therefore does not read the scene's member.
Task ContentListScene::SweepContents() {
    auto sweep = [contentsDir = fs::path(mCheckPath)] { return StagingDirectory::Sweep(contentsDir); };
    auto job = RunJob(std::move(sweep), "SweepContents");
    co_await job;
    // What an install cut short left is gone: a browser's storage frees what it held.
    if (job.Succeeded() && job.Value() > 0) Storage().Persist("sweep");
}

void ContentListScene::CancelBtn_Click(SceneObject* /*senderObj*/) { DestroyAlert("DeleteAlert"); }

// Goes back one level: the content page starts again at 1, while the channel page is kept, so the
// user returns to the page they came from.
void ContentListScene::PreviousSceneBtn_Click(SceneObject* /*senderObj*/) {
    AppObject::contentCurrentPageNo() = 1;
    AppObject::selectedContentDto().reset();
    LoadScene(Constants::SCENE_NAME_CHANNEL);
}

void ContentListScene::ListReloadkBtn_Click(SceneObject* /*senderObj*/) {
    ReloadList(Init());
}

// Leaves for the menu, so both page numbers go back to 1. Stopping all tasks also ends a running
// download, which cancels its install.
void ContentListScene::SceneBackBtn_Click(SceneObject* /*senderObj*/) {
    if (AppObject::isVRMode()) mVrModeController.ExitVR();
    StopAllTasks();
    AppObject::contentCurrentPageNo() = 1;
    AppObject::channelCurrentPageNo() = 1;
    AppObject::selectedContentDto().reset();
    LoadScene(Constants::SCENE_NAME_MENU);
}

// The VR controller is polled every frame, in VR mode or not. The back key does the same as
// PreviousSceneBtn_Click.
void ContentListScene::Update() {
    mVrModeController.PressedButton();
    if (BackKeyPressed()) {
        AppObject::contentCurrentPageNo() = 1;
        AppObject::selectedContentDto().reset();
        LoadScene(Constants::SCENE_NAME_CHANNEL);
    }
}

// Besides the prefabs this covers references set at run time, such as mProgressBar and
// mPercentage, which stay empty until the first download.
void ContentListScene::VisitRefs(RefVisitor& visit) {
    BaseListScene::VisitRefs(visit);
    visit(mContentListItemPrefab);
    visit(mDeleteAlertItemPrefab);
    visit(mDownloadPopupItemPrefab);
    visit(mController);
    visit(mContentDLButtonObj);
    visit(mDeleteButtonObj);
    visit(mMenuTitle);
    visit(mProgressBar);
    visit(mPercentage);
}

}  // namespace vr360
