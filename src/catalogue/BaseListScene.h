#pragma once
// BaseListScene: what the channel list and the content list share. It shows the loaded list
// four cards to a page with a previous and a next arrow and a "page / pages" text, keeps the
// page in AppObject across scene loads, owns the reload, back and previous-scene buttons and
// the three alerts (no network, download failed, reload), and binds every control's VRButton to
// the overridable operations below, so that the subclass's versions run. The subclasses load
// their list, build the cards of a page (AddListItems) and decide what reload and back do.
//
// Every control is a 3D VRButton: tapped in the hand-held modes, gazed at in the stereo mode
// (and also in the hand-held gyroscope mode). In the stereo mode the controls and alerts stand
// at fixed world positions, whatever the scene builder set.
//
// Threads: main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/BaseListItem.h"
#include "engine/gaze/Reticle.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "engine/tasks/Task.h"

namespace vr360 {

class BaseListScene : public Behaviour {
public:
    static inline const std::string TagNamOfListeItem = "ListItem";
    static constexpr int PageOfContentNum = 4;

    BaseListScene() = default;
    BaseListScene(const BaseListScene& other) = default;

    ObjectRef mCamera;
    ObjectRef mPreviousBtn;
    ObjectRef mNextBtn;
    ObjectRef mPageText;
    ObjectRef mPageTitleText;
    ObjectRef mBackBtn;
    ObjectRef mListReloadBtn;
    ObjectRef mPreviousSceneBtn;  // none in the channel list
    ObjectRef mDownloadAlertItemPrefab;
    ObjectRef mNetworkAlertItemPrefab;
    ObjectRef mReloadAlertItemPrefab;
    ComponentRef<Reticle> mReticle;
    ObjectRef mItemObj;
    ObjectRef mPagingObj;
    ObjectRef mAlertObj;
    ObjectRef mLoardingAlertObj;
    ObjectRef mLoardingAlertItemPrefab;
    int mTotalPageNum = 0;
    int mCurrentPageNo = 1;
    int mStartIndex = 0;
    std::optional<std::vector<ListRecord>> mListItem;

    // Creation and start steps; a subclass runs the base's first.
    void Awake() override;
    void Start() override;

    virtual void AddListItems() {}
    virtual void PrevBtn_Click(SceneObject* senderObj);
    virtual void NextBtn_Click(SceneObject* senderObj);
    virtual void PreviousSceneBtn_Click(SceneObject* /*senderObj*/) {}
    virtual void ListReloadkBtn_Click(SceneObject* /*senderObj*/) {}
    virtual void SceneBackBtn_Click(SceneObject* /*senderObj*/) {}
    virtual void ShowNetworkAlert();
    virtual void NetworkAlertCloseBtn_Click(SceneObject* senderObj);
    virtual void ShowDownloadAlert();
    virtual void DownLoadAlertCloseBtn_Click(SceneObject* senderObj);
    virtual void ShowReloadAlert();
    virtual void ReloadBtn_Click(SceneObject* senderObj);

    void InitUI();
    int GetTotalPage() const;
    void SetPagingBtnActive();
    void SetPageText();
    void DeleteListItems();

    void VisitRefs(RefVisitor& visit) override;

protected:
    using Operation = std::function<void(BaseListScene& scene, SceneObject* sender)>;
    // Binds the VRButton of `control` to `operation` on this scene (a later binding replaces it).
    void Bind(SceneObject* control, Operation operation);
    // Wires the VRButton of `button` to the camera's fade and radial timer, and with `full` also
    // to the gaze target on its own object.
    void WireForGaze(SceneObject* button, bool full);
    // Shows the loading alert (stored in mLoardingAlertObj) / destroys it if one is shown.
    void ShowLoadingAlert();
    void DismissLoadingAlert();
    // The reload button's steps, the same in both lists: stop the running tasks and, with a
    // network, clear the page and ask for the list again by running `init` as "Init" (without
    // one, the network alert).
    void ReloadList(Task init);
    // The record count of the loaded list (0 when none).
    std::size_t ListCount() const { return mListItem ? mListItem->size() : 0; }
    // Activates or deactivates an object that may be none.
    static void SetActive(const ObjectRef& object, bool active);
    // Places an instance of `itemTemplate` under mAlertObj, named `name`, keeping its world
    // placement, at (0, 0.5, 3) in the stereo mode.
    SceneObject* PlaceAlert(const ObjectRef& itemTemplate, const std::string& name);
    // Destroys the first object at "AlertObject/<name>".
    void DestroyAlert(const std::string& name);
    // The page, as stored for this scene in AppObject.
    void StorePage() const;
    // After the cards of a page are made: keeps on the scene's ThumbnailShelf the pictures of
    // this page and the pages beside it only, and once this page's pictures have come, prepares
    // those of the next page and then the previous one, so that an arrow only swaps textures.
    void ShelveNearbyPages();
    // Places an alert from its template under the alert layer, its button wired to `operation`.
    void ShowAlert(const ObjectRef& itemTemplate, const std::string& buttonName, bool fullWiring, const std::string& name,
                   Operation operation);

private:
    Task PrepareNearbyPages();
    // The thumbnail URLs of the records [first, first + count) of the list, with their cache files.
    std::vector<std::pair<std::string, std::string>> ThumbnailsOf(int first, int count) const;
};

}  // namespace vr360
