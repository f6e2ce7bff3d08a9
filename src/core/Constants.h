#pragma once
// Constants: the app's fixed names — scenes, heatmap events, play types, directories and
// settings keys. DOWNLOAD_PATH is the current engine's persistent data directory (main thread,
// with an engine current; each engine has its own).

#include <string>

namespace vr360 {

class Constants {
public:
    static inline const std::string SCENE_NAME_MENU = "Menu";
    static inline const std::string SCENE_NAME_SELECT_GYRO = "SelectGyro";
    static inline const std::string SCENE_NAME_SELECT_VR = "SelectVR";
    static inline const std::string SCENE_NAME_CHANNEL = "ChannelList";
    static inline const std::string SCENE_NAME_CONTENT = "ContentList";
    static inline const std::string SCENE_NAME_HELP = "Help";
    static inline const std::string SCENE_NAME_LICENSE = "License";
    static inline const std::string SCENE_NAME_SETTING = "Setting";
    static inline const std::string SCENE_NAME_APP_INFO = "AppInfo";
    static inline const std::string SCENE_NAME_CONTENT_DOWNLOAD = "ContentDownload";
    static inline const std::string SCENE_NAME_MOVIE_PLAYER = "MoviePlayer";
    static inline const std::string SCENE_NAME_SLIDESHOW_PLAYER = "SlideshowPlayer";
    static inline const std::string SCENE_NAME_VIRTUALTOUR_PLAYER = "VirtualTourPlayer";

    static inline const std::string HEATMAP_EVENT_SELET_BACK_BTN_OF_CHANNEL = "SelectBackBtnOfChannel";
    static inline const std::string HEATMAP_EVENT_SELET_BACK_BTN_OF_CONTENT = "SelectBackBtnOfContent";
    static inline const std::string HEATMAP_EVENT_SELET_BACK_BTN_OF_PLAYER = "SelectBackBtnOfPlayer";
    static inline const std::string HEATMAP_EVENT_SELET_CHANNEL = "SelectChannel";
    static inline const std::string HEATMAP_EVENT_SELECT_DELETE_BTN = "SelectDeleteBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_DOWNLOAD_BTN = "SelectDownloadBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_STREAMING_BTN = "SelectStreamingBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_PAUSE_PLAY_BTN = "SelectPausePlayBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_SOUND_BTN = "SelectSoundBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_SLIDE_NEXT_BTN = "SelectSlideNextBtn";
    static inline const std::string HEATMAP_EVENT_SELECT_SLIDE_PREV_BTN = "SelectSlidePrevBtn";

    static inline const std::string FILE_TYPE_VIDEO = "video";
    static inline const std::string FILE_TYPE_PICTURE = "picture";
    static inline const std::string FILE_TYPE_SLIDESHOW = "slideshow";

    // The persistent data directory of the current engine, without a trailing separator; empty
    // when the engine keeps its settings in memory only.
    static const std::string& DOWNLOAD_PATH();
    static inline const std::string THUMBNAIL_DIR = "Thumbnails";
    static inline const std::string CONTENTS_DIR = "Downlords";

    static inline const std::string IS_START = "IsStart";
    static inline const std::string GOGGLES_MODE = "GogglesMode";
    static inline const std::string GYRO_MODE = "GyroMode";
    static inline const std::string VR_MODE = "VRMode";
};

}  // namespace vr360
