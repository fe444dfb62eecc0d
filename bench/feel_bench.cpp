// How the game feels to play, as the bot measures it on a fresh record (seed 7): the expert bot
// over stages 1-50 (its share of fizzled throws and the median throws a stage), the novice bot over
// stages 1-10 (throws, game seconds from a stage's first throw to its goal, and the most attempts
// one stage took), and one full-strength 45° throw from the grill on stage 1 with the stage's
// groups taken away: how long until its middle is back at the height it left (a landing as high
// as the grill) and how far sideways it has carried by then. On the real stage the same throw
// meets the first group sooner; that time is printed beside.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/fresh_install.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/player_prefs.h"
#include "engine/io/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "foundation/local_cache_manager.h"
#include "game/autoplay/autoplay_session.h"
#include "game/game_manager.h"
#include "game/gimmicks/gimmicks.h"
#include "game/mushroom.h"
#include "game/stage_manager.h"
#include "services/scripted_ad_network.h"
#include "ui/ad_manager.h"
#include "ui/initialize_engine_settings.h"
#include "ui/transition_manager.h"

namespace {

using engine::Vector2;
using zelvint::autoplay::AutoplaySkill;
using zelvint::autoplay::StageResult;

constexpr int kSeed = 7;

const std::filesystem::path kData =
    std::filesystem::temp_directory_path() / ("zelvint_feel_bench_" + std::to_string(::getpid()));

void FreshProcessState() { bench::ResetToFreshInstall(kData, kSeed); }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Run {
    std::vector<StageResult> stages;
    bool cleared = false;
};

Run PlayStages(int stages, AutoplaySkill skill) {
    FreshProcessState();
    zelvint::autoplay::AutoplayOptions o;
    o.stages = stages;
    o.seed = kSeed;
    o.skill = skill;
    zelvint::autoplay::AutoplayBot bot(o);
    engine::platform::RunOptions run;
    run.frames = 60 * 60 * 60;
    zelvint::autoplay::RunAutoplaySession(bot, run);
    return {bot.results(), bot.allCleared()};
}

struct FullThrow {
    double airtime = -1;  // game seconds from the release to the next stick or the fall
    double level = -1;    // game seconds from the release until the middle is back at its height
    double carry = -1;    // how far the middle went sideways by then
};

// One full drag at 45° from where the character first sticks on stage 1 (the grill stand). With
// `clear`, the stage's groups are taken away first, so the flight meets nothing and its carry shows.
FullThrow ThrowFromTheGrill(bool clear) {
    FreshProcessState();
    FullThrow out;
    int phase = 0, wait = 0;
    double released = 0;
    Vector2 from{};
    Vector2 last{};
    engine::platform::RunOptions run;
    run.headless = true;
    run.frames = 60 * 30;
    run.beforeFrame = [&] {
        if (!zelvint::GameManager::ExistsInstance()) return;
        zelvint::GameManager* gm = zelvint::GameManager::Instance();
        zelvint::Mushroom* m = gm->mushroom.get();
        engine::Camera* cam = engine::Camera::main();
        if (!m || !cam) return;
        const Vector2 middle{engine::Screen::width() * 0.5f, engine::Screen::height() * 0.45f};
        switch (phase) {
            case 0:  // the title: tap to start
                if (gm->state == zelvint::GameState::Waiting && ++wait % 20 == 0) {
                    engine::Input::PointerDown(middle);
                    phase = 1;
                }
                break;
            case 1:
                engine::Input::PointerUp(middle);
                phase = 2;
                wait = 0;
                break;
            case 2:  // stuck on the grill, at rest a moment
                if (!m->IsConnecting() || ++wait < 20) break;
                if (clear && gm->stageManager) {
                    for (const auto& g : gm->stageManager->PlacedGroups())
                        if (g) engine::DestroyImmediate(g.get());
                }
                {
                    const Vector2 o = cam->WorldToScreenPoint({0, 0, 0});
                    const Vector2 u = Vector2(cam->WorldToScreenPoint({1, 1, 0})) - o;
                    // Longer than the full-strength drag, at 45°.
                    const float len = gm->jumpDistanceMax * 1.25f / std::sqrt(2.0f);
                    last = middle + Vector2{u.x * len, u.y * len};
                }
                engine::Input::PointerDown(middle);
                phase = 3;
                break;
            case 3:
                engine::Input::PointerMove(last);
                phase = 31;
                break;
            case 31:
                engine::Input::PointerMove(last);
                engine::Input::PointerUp(last);
                phase = 4;
                break;
            case 4:  // the frame after the release
                if (m->IsConnecting()) break;
                released = engine::Time::time();
                from = m->CenterJointTransform()->position();
                phase = 5;
                break;
            case 5: {
                const Vector2 p = m->CenterJointTransform()->position();
                if (out.carry < 0 && p.y < from.y && engine::Time::time() - released > 0.1) {
                    out.carry = p.x - from.x;
                    out.level = engine::Time::time() - released;
                }
                if (m->IsConnecting() || m->isDead || p.y < m->deadHeight) {
                    out.airtime = engine::Time::time() - released;
                    phase = 6;
                    engine::Application::Quit();
                }
                break;
            }
            default: break;
        }
    };
    zelvint::InitializeEngineSettings::Initialize();
    engine::SceneManager::LoadScene(std::string(zelvint::ToString(zelvint::GameScenes::TransitionManager)));
    engine::platform::RunHeadless(run);
    return out;
}

}  // namespace

int main() {
    engine::Application::SetPersistentDataPath(kData.string());
    engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
    engine::Log::SetQuiet(true);
    engine::RenderSystem::SetEnabled(false);
    // As a headless run of the game: every video is watched at once.
    zelvint::AdManager::UseNetwork(std::make_shared<zelvint::ScriptedAdNetwork>(zelvint::ScriptedAdMode::Ready));
    int status = 0;

    const Run expert = PlayStages(50, AutoplaySkill::Expert);
    int throws = 0, reSticks = 0;
    std::vector<double> perStage;
    std::string line;
    for (const StageResult& r : expert.stages) {
        char item[32];
        if (r.attempts > 1)
            std::snprintf(item, sizeof item, " %d/%d", r.throws, r.attempts);
        else
            std::snprintf(item, sizeof item, " %d", r.throws);
        line += item;
        throws += r.throws;
        reSticks += r.reSticks;
        perStage.push_back(r.throws);
    }
    std::printf("expert, throws (/attempts) of stages 1-50:%s\n", line.c_str());
    std::printf("expert, stages 1-50: %d throws, %d re-sticks, %zu stages played%s\n", throws, reSticks,
                expert.stages.size(), expert.cleared ? "" : " (NOT all cleared)");
    if (!expert.cleared) status = 1;
    bench::ReportFigure("feel.restick_share", throws ? static_cast<double>(reSticks) / throws : 1.0, 0.02, "ratio");
    bench::ReportFigure("feel.median_throws_per_stage.first50", Median(perStage), 6, "count");

    const Run novice = PlayStages(10, AutoplaySkill::Novice);
    std::vector<double> noviceThrows, noviceSeconds;
    int worst = 0;
    for (const StageResult& r : novice.stages) {
        noviceThrows.push_back(r.throws);
        noviceSeconds.push_back(r.seconds);
        worst = std::max(worst, r.attempts);
        std::printf("novice stage %d: %s, %d attempts, %d throws, %.1f s\n", r.stage,
                    r.cleared ? "cleared" : "NOT cleared", r.attempts, r.throws, r.seconds);
    }
    if (!novice.cleared) status = 1;
    bench::ReportFigure("feel.novice.median_throws_per_stage.first10", Median(noviceThrows), 8, "count");
    bench::ReportFigure("feel.novice.median_stage_seconds.first10", Median(noviceSeconds), 40, "s");
    bench::ReportFigure("feel.novice.worst_attempts.first10", worst, 4, "count");

    const FullThrow onStage = ThrowFromTheGrill(false);
    const FullThrow open = ThrowFromTheGrill(true);
    std::printf(
        "full 45° throw from the grill: %.2f s until it sticks on stage 1; with nothing in the way, back at "
        "its height after %.2f s and %.2f units\n",
        onStage.airtime, open.level, open.carry);
    if (onStage.airtime < 0 || open.level < 0) status = 1;
    bench::ReportFigure("feel.full_throw_airtime_s", open.level, 1.2, "s");
    // About one screen width (7.5 units): less float must not mean a shorter throw.
    bench::ReportFigure("feel.full_throw_carry_units", open.carry, 6.5, "units", "higher");

    FreshProcessState();
    zelvint::AdManager::UseNetwork(nullptr);
    engine::Resources::ClearCache();
    std::filesystem::remove_all(kData);
    return status;
}
