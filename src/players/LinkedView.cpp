/*
 * Carries exact views into and out of a player as links. Each frame Update offers a pending link
 * to ApplyOpenView and clears it only when that returns true, so the link is tried again until a
 * movie has its first frame. The C key goes the other way: CurrentLink collects the view,
 * CommandLine writes it as a shell line, and CopyLink starts the note's countdown, which Update
 * runs down. Pitch changes sign in both directions, because a link counts upwards and the scene's
 * x angle downwards.
 */
#include "players/LinkedView.h"

#include <cmath>

#include "core/AppObject.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/scene/EulerAngles.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TextHolder.h"
#include "players/MovieTimeline.h"
#include "service/ChannelDto.h"
#include "service/ContentDto.h"
#include "vr/RecenterView.h"

namespace vr360 {

namespace {

// Degrees in -180..180.
float Signed(float degrees) {
    // The shift by 180 puts the wrap at the edge of the range: 270 gives 90 here and returns -90.
    // fmod keeps the sign of its input, hence the correction below: -200 gives -20, then 340, and
    // returns 160. An input of 180 returns -180.
    float wrapped = std::fmod(degrees + 180.0f, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    return wrapped - 180.0f;
}

}  // namespace

void LinkedView::Start() {
    if (SceneObject* note = mNote.Get()) note->SetActive(false);
}

void LinkedView::Update() {
    // The link is tested first because ApplyOpenView dereferences it unchecked.
    if (AppObject::openView() && ApplyOpenView()) AppObject::openView().reset();
    if (Engine::Current().GetInput().GetKeyDown(Key::C)) CopyLink();
    if (mNoteLeft > 0.0f) {
        mNoteLeft -= Engine::Current().GetClock().DeltaTime();
        if (mNoteLeft <= 0.0f) {
            if (SceneObject* note = mNote.Get()) note->SetActive(false);
        }
    }
}

bool LinkedView::ApplyOpenView() {
    const ViewLink& view = *AppObject::openView();
    auto* player = GetScene()->FindComponent<VideoPlayer>();
    // A movie takes its time once it shows (a seek before that is lost).
    if (player && !player->HasFirstFrame()) return false;
    if (view.yaw || view.pitch) {
        if (auto* recenter = GetSceneObject()->GetComponent<RecenterView>()) {
            // A link with a pitch but no yaw keeps the present heading, since FaceHeading needs
            // one in either case. A yaw of 0 counts as given.
            const float heading = view.yaw ? static_cast<float>(*view.yaw)
                                           : EulerDegreesFromQuat(GetTransform().GetRotation()).y;
            const std::optional<float> down = view.pitch ? std::optional<float>(static_cast<float>(-*view.pitch)) : std::nullopt;
            recenter->FaceHeading(heading, down);
        }
    }
    if (view.fov && !AppObject::isVRMode()) {
        if (auto* camera = GetSceneObject()->GetComponent<Camera>()) camera->fieldOfView = static_cast<float>(*view.fov);
    }
    // A time in the link is passed over in a scene without a player; where there is a timeline,
    // the seek goes through it and not straight to the player.
    if (view.seconds && player) {
        if (auto* timeline = GetScene()->FindComponent<MovieTimeline>()) {
            timeline->SeekTo(*view.seconds);
        } else {
            player->Seek(*view.seconds);
        }
    }
    Log::Info("Player: opened the linked view " + view.Format());
    return true;
}

std::optional<ViewLink> LinkedView::CurrentLink() const {
    const ContentDtoPtr& content = AppObject::selectedContentDto();
    if (!content || !content->ContentID()) return std::nullopt;
    ViewLink link;
    link.contentId = *content->ContentID();
    // The link carries no time in a photo scene or while the movie is not yet prepared.
    if (auto* player = GetScene()->FindComponent<VideoPlayer>(); player && player->IsPrepared()) link.seconds = player->Time();
    // The cast only serves to reach the transform from a const method; the rotation is read, not
    // changed.
    const glm::vec3 angles = EulerDegreesFromQuat(const_cast<LinkedView*>(this)->GetTransform().GetRotation());
    link.yaw = Signed(angles.y);
    link.pitch = -Signed(angles.x);
    if (const auto* camera = GetSceneObject()->GetComponent<Camera>()) link.fov = camera->fieldOfView;
    return link;
}

std::string LinkedView::CommandLine(const ViewLink& link, const std::optional<std::string>& channelId) {
    // The ids come from the catalogue: quoted whole for a shell, so that a pasted line can only
    // ever run vr360 ('?', '&', spaces, quotes and semicolons stay text).
    const auto quoted = [](const std::string& text) {
        std::string out = "'";
        // A single quote cannot stand inside single quotes, so the text is closed, an escaped
        // quote added and the text opened again: a'b becomes 'a'\''b'.
        for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string line = "vr360 --open " + quoted(link.Format());
    if (channelId) line += " --channel " + quoted(*channelId);
    return line;
}

std::string LinkedView::CopyLink() {
    const std::optional<ViewLink> link = CurrentLink();
    // Without selected content there is neither a log line nor a note.
    if (!link) return {};
    const ChannelDtoPtr& channel = AppObject::selectedChannelDto();
    const std::string line = CommandLine(*link, channel ? channel->ChannelID() : std::nullopt);
    Graphics* graphics = Graphics::Current();
    Window* window = graphics ? graphics->GetWindow() : nullptr;
    const bool copied = window && window->SetClipboardText(line);
    Log::Info(std::string("Player: link to this view") + (copied ? " (copied)" : "") + ": " + line);
    if (SceneObject* note = mNote.Get()) {
        if (auto* text = note->GetComponent<TextHolder>()) text->SetText(copied ? "Link copied" : "Link in the log");
        note->SetActive(true);
        // Set afresh by each copy, so pressing C again while the note shows gives it the full time
        // once more.
        mNoteLeft = kNoteSeconds;
    }
    return line;
}

}  // namespace vr360
