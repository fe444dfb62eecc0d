#include "game/play_report.h"

#include <nlohmann/json.hpp>

#include "data/game_data_manager.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "game/game_manager.h"
#include "game/mushroom.h"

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
            if (auto* t = gm->mushroom->CenterJointTransform()) c = t->position();
            Observe(gm->state, gm->mushroom->state, c);
        }
    }
    // Keys in this order, as the run report promises.
    nlohmann::ordered_json j;
    j["frames"] = frames;
    j["gameState"] = std::string(ToString(gameState_));
    j["stage"] = GameDataManager::GameData().stage;
    j["mushroomState"] = std::string(ToString(mushroomState_));
    j["centerJoint"] = {centerJoint_.x, centerJoint_.y};
    j["deaths"] = deaths_;
    j["goals"] = goals_;
    return j.dump();
}

bool PlayReport::Write(const std::string& path, int frames) {
    if (!engine::WriteFileAtomically(path, ToJson(frames) + "\n")) {
        engine::Log::Error("cannot write the run report " + path);
        return false;
    }
    return true;
}

}  // namespace zelvint
