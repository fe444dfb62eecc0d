// Markers at the edges of the play view for what the player cannot see: where the character is
// while a throw carries it above the top of the view (the camera rig follows sideways only), and
// which way the goal lies while it is beyond the right edge. Both are world sprites placed on
// the view's edge every frame; they show only during play.
#pragma once

#include <optional>

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace zelvint {

class GameManager;

class ViewEdgeMarkers : public engine::Behaviour {
public:
    engine::Ref<GameManager> gameManager;
    engine::Ref<engine::Camera> targetCamera;
    // Shown at the top edge above the character while its middle is above the view.
    engine::Ref<engine::Transform> characterMarker;
    // Shown at the right edge while the goal line is beyond the view, under the progress bar's
    // flag (goalMarkerHeight of the view's height from its bottom), clear of the stage's things.
    engine::Ref<engine::Transform> goalMarker;
    float goalMarkerHeight = 0.79f;
    // World units from the view's edge to a marker's centre.
    float edgeInset = 0.5f;
    // World units from the top edge down to the character marker's centre: under the play HUD
    // (the stage label and the progress bar), so nothing covers it.
    float topInset = 2.55f;
    // The character counts as out of sight once its middle is this far above the top edge.
    float aboveMargin = 0.1f;

    void LateUpdate() override;

    // Where the character marker goes for a middle at `center`, or nothing while it is in sight:
    // topInset under the top of the view's viewport, above the middle, kept edgeInset inside the
    // sides.
    static std::optional<engine::Vector2> CharacterMarkerPosition(const engine::Camera& camera, engine::Vector2 center,
                                                                  float edgeInset, float topInset, float aboveMargin);
};

}  // namespace zelvint
