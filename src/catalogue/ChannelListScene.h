#pragma once
// ChannelListScene: the scene "ChannelList". It stores the viewing mode in the settings store as
// it opens, fetches the channel list from the catalogue service, shows it four channels to a
// page, and opens the content list of the channel whose thumbnail is selected. The back button
// goes to the menu on page 1; the back key goes to the menu and keeps the page.
//
// The list request belongs to the frame task "Init": a reload or leaving the scene stops the
// task, which cancels the request, so a reply that comes later changes nothing.
//
// Threads: main thread only.

#include "catalogue/BaseListScene.h"
#include "vr/VrModeControllerCustom.h"

namespace vr360 {

class ChannelListScene : public BaseListScene {
    VR360_CLONEABLE(ChannelListScene)
public:
    ObjectRef mMenuTitle;
    ObjectRef mChannelListItemPrefab;
    // Shown in place of the reload alert when no backend is configured: says so, names the
    // config file and offers the demo catalogue (BackendSetup).
    ObjectRef mNoBackendAlertItemPrefab;

    void Awake() override;
    void Start() override;
    void Update() override;

    void AddListItems() override;
    void ListReloadkBtn_Click(SceneObject* senderObj) override;
    void SceneBackBtn_Click(SceneObject* senderObj) override;
    void Thumbnail_Click(SceneObject* senderObj);
    void OnCompleteChannelList(const std::optional<ChannelDtoList>& list);

    void VisitRefs(RefVisitor& visit) override;

private:
    void settingInitPosition();
    Task Init();
    void ShowNoBackendAlert();
    void DemoBtn_Click(SceneObject* senderObj);
    // The loading alert's text (it tells how far the demo catalogue's making is).
    void SetLoadingText(const std::string& text);

    VrModeControllerCustom mVrModeController;
};

}  // namespace vr360
