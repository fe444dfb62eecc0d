/*
 * Works out in each LateUpdate where the character and goal markers belong at the edge of the
 * camera's view, then shows or hides them. Both positions start empty and are filled only when the
 * play state, the references and the view call for it, so a failed check hides the marker.
 * CharacterMarkerPosition does its arithmetic from its arguments alone, and Show applies the
 * results to the scene.
 */
#include "game/view_edge_markers.h"

#include <algorithm>
#include <optional>

#include "engine/core/reflection.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "game/stage_manager.h"

namespace zelvint {

using engine::Vector2;

namespace {

void Show(const engine::Ref<engine::Transform>& marker, std::optional<Vector2> at) {
    if (!marker) return;
    engine::GameObject* go = marker->gameObject();
    // Moves the marker before it is switched on, so it appears in the right place; its own z is
    // kept.
    if (at) marker->SetPosition({at->x, at->y, marker->position().z});
    if (go->activeSelf() != at.has_value()) go->SetActive(at.has_value());
}

}  // namespace

std::optional<Vector2> ViewEdgeMarkers::CharacterMarkerPosition(const engine::Camera& camera, Vector2 center,
                                                                float edgeInset, float topInset, float aboveMargin) {
    const Vector2 topLeft = camera.ViewportToWorldPoint({0, 1, 0});
    const Vector2 topRight = camera.ViewportToWorldPoint({1, 1, 0});
    // With the view's top at 10 and a margin of 1, a centre at 11 gives no marker and one at 11.5
    // does.
    if (center.y <= topLeft.y + aboveMargin) return std::nullopt;
    // std::clamp needs its lower bound no higher than its upper one. The std::max ensures that in
    // a view narrower than two insets, where x becomes the left bound. For a view from -5 to 5 and
    // an inset of 1, a centre at 8 gives 4.
    const float x =
        std::clamp(center.x, topLeft.x + edgeInset, std::max(topLeft.x + edgeInset, topRight.x - edgeInset));
    return Vector2{x, topLeft.y - topInset};
}

void ViewEdgeMarkers::LateUpdate() {
    std::optional<Vector2> character, goal;
    GameManager* gm = gameManager.get();
    engine::Camera* cam = targetCamera.get();
    const bool playing = gm && (gm->state == GameState::Jumping || gm->state == GameState::Goal);
    if (playing && cam && gm->mushroom) {
        if (engine::Transform* c = gm->mushroom->CenterJointTransform())
            character = CharacterMarkerPosition(*cam, c->position(), edgeInset, topInset, aboveMargin);
        StageManager* stage = gm->stageManager.get();
        // The goal marker is limited to Jumping, while the character marker also stays available
        // in the Goal state.
        if (gm->state == GameState::Jumping && stage && stage->goal) {
            const Vector2 edge = cam->ViewportToWorldPoint({1, goalMarkerHeight, 0});
            // With the right edge at 12 and an inset of 1, a goal at 30 puts the marker at x 11; a
            // goal at exactly 12 gives none.
            if (stage->goal->GoalPositionX() > edge.x) goal = Vector2{edge.x - edgeInset, edge.y};
        }
    }
    // Called on every path, so leaving play or losing a reference hides a marker shown in an
    // earlier frame.
    Show(characterMarker, character);
    Show(goalMarker, goal);
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::ViewEdgeMarkers, engine::Behaviour,
                .Field("gameManager", &zelvint::ViewEdgeMarkers::gameManager)
                    .Field("targetCamera", &zelvint::ViewEdgeMarkers::targetCamera)
                    .Field("characterMarker", &zelvint::ViewEdgeMarkers::characterMarker)
                    .Field("goalMarker", &zelvint::ViewEdgeMarkers::goalMarker)
                    .Field("goalMarkerHeight", &zelvint::ViewEdgeMarkers::goalMarkerHeight)
                    .Field("edgeInset", &zelvint::ViewEdgeMarkers::edgeInset)
                    .Field("topInset", &zelvint::ViewEdgeMarkers::topInset)
                    .Field("aboveMargin", &zelvint::ViewEdgeMarkers::aboveMargin))
