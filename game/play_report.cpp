/*
 * Collects play results in static fields, which is why the counts survive scene changes, and turns
 * them into one JSON line. Write is the full path: ToJson refreshes the fields from a live scene
 * and formats them, WithTimeValidation may add one more member, and the result goes to disk.
 */
#include "game/play_report.h"

#include <nlohmann/json.hpp>

#include "data/game_data_manager.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "services/time_validator.h"

namespace zelvint {

void PlayReport::Observe(GameState gameState, MushroomState mushroomState, engine::Vector2 centerJoint) {
    gameState_ = gameState;
    mushroomState_ = mushroomState;
    centerJoint_ = centerJoint;
}

void PlayReport::Reset() {
    deaths_ = goals_ = 0;
    gameState_ = GameState::None;
    mushroomState_ = MushroomState::ConnectableAll;
    centerJoint_ = {};
}

std::string PlayReport::ToJson(int frames) {
    if (GameManager::ExistsInstance()) {
        GameManager* gm = GameManager::Instance();
        if (gm->mushroom) {
            engine::Vector2 c = centerJoint_;
            // Without a skin the last observed position is kept, while both states are still
            // refreshed.
            if (auto* t = gm->mushroom->CenterJointTransform()) c = t->position();
            Observe(gm->state, gm->mushroom->state, c);
        }
    }
    // Written by hand so the layout is exactly the documented one.
    auto number = [](float v) { return nlohmann::json(v).dump(); };
    // The JSON library handles quoting and escaping here, and in number it turns NaN or infinity
    // into null, so the output stays parseable.
    auto text = [](std::string_view v) { return nlohmann::json(std::string(v)).dump(); };
    return "{\"frames\": " + std::to_string(frames) + ", \"gameState\": " + text(ToString(gameState_)) +
           ", \"stage\": " + std::to_string(GameDataManager::GameData().stage) +
           ", \"mushroomState\": " + text(ToString(mushroomState_)) + ", \"centerJoint\": [" + number(centerJoint_.x) +
           ", " + number(centerJoint_.y) + "], \"deaths\": " + std::to_string(deaths_) +
           ", \"goals\": " + std::to_string(goals_) + "}";
}

// Replaces the closing brace with the extra member. The text must end in that brace and already
// hold a member, since a comma is put first.
std::string PlayReport::WithTimeValidation(std::string json) {
    const auto result = TimeValidator::LastFinishedResult();
    if (!result || json.empty() || json.back() != '}') return json;
    json.pop_back();
    json += ", \"timeValidation\": \"" + std::string(ToString(*result)) + "\"}";
    return json;
}

bool PlayReport::Write(const std::string& path, int frames) {
    // The newline is added last, because WithTimeValidation leaves text that does not end in a
    // brace unchanged.
    if (!engine::WriteFileAtomically(path, WithTimeValidation(ToJson(frames)) + "\n")) {
        engine::Log::Error("cannot write the run report " + path);
        return false;
    }
    return true;
}

}  // namespace zelvint
