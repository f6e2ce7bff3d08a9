#pragma once
// LinkedView: a player's camera and links to exact views (core/ViewLink.h).
//
//   opening  a link being opened (AppObject::openView(), from `vr360 --open`) is taken once the
//            scene can show it, at most once: the view turns to its heading (in the finger-drag
//            mode also to its pitch: a head decides its own), the camera takes its field of
//            view outside the viewer, and a movie seeks to its time once its first frame is
//            on view.
//   C        copies the view on screen as a link: the command line that opens this content at
//            this time and heading (`vr360 --open 'ID?t=…&yaw=…&pitch=…&fov=…' --channel 'N'`, each
//            word quoted for a shell whatever the catalogue's ids hold),
//            put on the clipboard where there is one and written to the log either way; a note
//            ("Link copied", or "Link in the log" without a clipboard) shows for kNoteSeconds.
//
// Threads: main thread only. On the player's camera (PlayerSceneKit's MakePlayerCamera).

#include <optional>
#include <string>

#include "core/ViewLink.h"
#include "engine/scene/Behaviour.h"

namespace vr360 {

class LinkedView : public Behaviour {
    VR360_CLONEABLE(LinkedView)
public:
    static constexpr float kNoteSeconds = 2.0f;
    ObjectRef mNote;  // a text under the camera, shown after a copy

    void Start() override;
    void Update() override;
    void VisitRefs(RefVisitor& visit) override { visit(mNote); }

    // What is on view now as a link: the selected content, the movie's time, the heading, the
    // pitch and the field of view; none without a selected content.
    std::optional<ViewLink> CurrentLink() const;
    // The command line that opens `link` (in `channelId` when known), quoted for a shell.
    static std::string CommandLine(const ViewLink& link, const std::optional<std::string>& channelId);
    // What C does, now; the command line copied (empty when there was nothing to copy).
    std::string CopyLink();

private:
    bool ApplyOpenView();
    float mNoteLeft = 0.0f;
};

}  // namespace vr360
