#pragma once
// FitListView: keeps the whole page of cards in view whatever the screen's shape. On the camera
// of a hand-held list scene it widens the vertical field of view when the screen is narrower
// than the arc of cards needs, up to a limit past which the picture would look stretched; past
// that limit (a phone held upright) it moves the camera straight back from the arc until every
// card, the row of controls above them and the paging row below stand whole on the screen, and
// moves the layer of alerts by as much as keeps them where they were over the cards (they stand
// nearer than the cards, so a farther eye would see them shrink less and cut into the cards'
// buttons). On wide screens the camera keeps its own field of view and place. The cards keep their places
// (the layout tables); only the point they are seen from changes.
//
// In the viewer the camera keeps its place and each eye draws with the viewer's field of view;
// there it narrows the eyes' field of view (`Camera::viewerFieldOfView`) as far as keeps what
// `keepInView` holds (the titles, the row of controls, the paging row and the cards, as seen
// from the camera's place looking ahead) inside the lenses' clear area of both eyes, so that the
// cards' texts stand as large as the layout allows, and has the eyes drawn twice as fine. Within a scene it only ever widens again
// (the cards come in after the controls), so the page does not zoom back and forth; a new
// screen shape fits it anew.
//
// Threads: main thread only.

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Behaviour.h"

namespace vr360 {
class Camera;
}

namespace vr360 {

class FitListView : public Behaviour {
    VR360_CLONEABLE(FitListView)
public:
    // Half the horizontal angle the arc of four cards spans, seen from the camera's own place;
    // the angle of the outer cards' far edges with a margin, and their depth.
    static constexpr float kArcHalfDegrees = 40.0f;
    static constexpr float kArcEdgeHalfDegrees = 42.0f;
    static constexpr float kArcEdgeDepth = 5.9f;
    static constexpr float kMinVerticalDegrees = 60.0f;
    static constexpr float kMaxVerticalDegrees = 90.0f;
    // Depths of the middle cards and of the alerts, from the camera's own place.
    static constexpr float kCardDepth = 6.0f;
    static constexpr float kAlertDepth = 4.4f;
    // The narrowest vertical half-angle the viewer's eyes are given.
    static constexpr float kMinViewerHalfDegrees = 25.0f;

    ObjectRef alertLayer;  // the parent of the list's alerts and popups
    // What the viewer's eyes keep in their clear area (each with all it holds).
    ObjectRef keepInView[4];

    // The vertical field of view for a viewport of `aspect` (width over height).
    static float VerticalDegreesFor(float aspect);
    // How far back the camera stands from its own place for that viewport, in world units.
    static float PullBackFor(float aspect);

    void Start() override;
    void Update() override;
    // The vertical half-angle, in degrees, at which every point of `pointsFromCamera` (relative
    // to the camera's place, the view ahead along +z) lies in both eyes' clear area, for eyes of
    // `eyeAspect` (width over height) that stand `eyeSeparation` apart; at most `widestDegrees`.
    static float ViewerHalfDegreesFor(const std::vector<glm::vec3>& pointsFromCamera, float eyeAspect, float eyeSeparation,
                                      float widestDegrees);

    void VisitRefs(RefVisitor& visit) override {
        visit(alertLayer);
        for (ObjectRef& ref : keepInView) visit(ref);
    }

private:
    void FitViewerEyes(Camera& camera);

    glm::vec3 mHome{0.0f};  // the camera's local position as the scene built it
    float mViewerHalfDegrees = 0.0f;  // the widest fitted in this scene and screen shape so far
    glm::ivec2 mFittedScreen{0};
};

}  // namespace vr360
