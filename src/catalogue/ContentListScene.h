#pragma once
// ContentListScene: the scene "ContentList". It shows the contents of the channel chosen in the
// channel list (AppObject::selectedChannelDto()) four to a page under the channel's title. Each
// card offers up to three buttons: stream (a video straight from its streaming URL), download
// or play (an installed content opens in its player; one that is not is installed first, with
// a popup that shows the progress and can cancel), and delete (after a confirmation).
//
// A content counts as installed when "Downlords/<content_id>" exists. A content id that is no
// safe file name offers no download, play or delete; a channel id that is not a decimal integer
// gets the reload alert and no request. Deleting first moves the content's directory aside
// within "Downlords" and removes it there, so a half-removed directory never counts as
// installed; if the move fails the card keeps its play look.
//
// The list request belongs to the frame task "Init", as in the channel list.
//
// Threads: main thread only.

#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "catalogue/BaseListScene.h"
#include "engine/render/Material.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

// What the download popup shows for a progress fraction: the bar's fill 0..1 and the percentage.
struct DownloadReading {
    float Fill = 0.0f;
    int Percent = 0;
};
DownloadReading ReadDownloadProgress(float fraction);

class ContentListScene : public BaseListScene {
    VR360_CLONEABLE(ContentListScene)
public:
    ObjectRef mContentListItemPrefab;
    ObjectRef mDeleteAlertItemPrefab;
    ObjectRef mDownloadPopupItemPrefab;
    MaterialPtr mPlayMaterial;
    MaterialPtr mDownlordMaterial;
    ObjectRef mController;
    float WrapWidth = 390.0f;
    ObjectRef mContentDLButtonObj;
    ObjectRef mDeleteButtonObj;
    std::string mCheckPath;
    std::optional<std::string> mToken;
    std::string mFilename;
    bool mWaitingFlg = false;
    std::string mContentIDPath;
    std::string EFFECTIVENESS_TIME = "60000";
    ObjectRef mMenuTitle;

    void Start() override;
    void Update() override;

    void AddListItems() override;
    void PreviousSceneBtn_Click(SceneObject* senderObj) override;
    void ListReloadkBtn_Click(SceneObject* senderObj) override;
    void SceneBackBtn_Click(SceneObject* senderObj) override;
    virtual void CancelBtn_Click(SceneObject* senderObj);
    virtual void OKBtn_Click(SceneObject* senderObj);
    virtual void DownloarCancelBtn_Click(SceneObject* senderObj);

    void StreamingButton_Click(SceneObject* senderObj);
    void ContentDLButton_Click(SceneObject* senderObj);
    void DeleteButton_Click(SceneObject* senderObj);
    void OnCompleteContentList(const std::optional<ContentDtoList>& list);
    // Shows `fraction` on the download popup's bar and percentage (ReadDownloadProgress).
    void ShowDownloadProgress(float fraction);
    // True while a download runs (from the button press until its end or cancel).
    bool IsDownloading() const;

    void VisitRefs(RefVisitor& visit) override;

private:
    // A linked content (AppObject::openContentId()) in the loaded list: taken, and the page that
    // holds it made the current one; none when no link waits or the list lacks it.
    ContentDtoPtr TakeLinkedContent();
    // Opens it as its card would: played when installed, else streamed when it streams, else
    // left on its page with its download offered.
    void OpenLinked(const ContentDtoPtr& content);
    void settingInitPosition();
    Task Init();
    void ContentStreaming(SceneObject* senderObj);
    void ContentDownLoad(SceneObject* senderObj);
    void PreparationPlay(SceneObject* senderObj, const std::string& LoadSceneName);
    void StartContentDownload(SceneObject* senderObj);
    void ShowDownloadPopup();
    // Installs the selected content (token, download, extraction) while the popup shows its
    // progress; then opens it, or shows the download alert when it failed.
    Task StartDownload(SceneObject* senderObj);
    void ShowDeleteAlert();
    // Deletes a content's directory that was moved aside, on the job runner.
    Task RemoveContent(std::filesystem::path aside);
    // Removes the leftovers of installs and deletes that did not finish.
    Task SweepContents();
    // The record at the sender's TagNo, or none.
    ContentDtoPtr RecordOf(SceneObject* senderObj) const;
    // The content's directory under "Downlords", or none when its id is no safe name (logged).
    std::optional<std::string> ContentDirectory(const ContentDto& content) const;

    VrModeControllerCustom mVrModeController;
    ObjectRef mProgressBar;
    ObjectRef mPercentage;
    int mLoggedPercent = -1;
};

}  // namespace vr360
