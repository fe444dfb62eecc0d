#include "game/autoplay/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/game_data_manager.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "game/autoplay/throw_planner.h"
#include "game/game_manager.h"
#include "game/mushroom.h"
#include "game/play_report.h"
#include "game/stage_manager.h"
#include "ui/master_data_notice.h"

namespace zelvint::autoplay {

using engine::Vector2;

namespace {

// How many of the ranked throws the search tries at one decision before it goes further back.
constexpr int kBranch = 5;
// Frames between taps while the bot waits on the title or the result.
constexpr int kTapInterval = 20;
constexpr int kMaxIdleFrames = 60 * 20;
// Frames a dialog is looked at before its button is pressed, and between presses that changed
// nothing (a press during the dialog's video or its closing animation is ignored by the dialog).
constexpr int kDialogReadFrames = 30;

// The active, interactable button of a loaded scene whose click calls `method`.
engine::Button* FindButton(const std::string& sceneName, const std::string& method) {
    engine::Scene* scene = engine::SceneManager::GetSceneByName(sceneName);
    if (!scene) return nullptr;
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
        for (engine::Button* b : root->GetComponentsInChildren<engine::Button>()) {
            if (!b->IsInteractable()) continue;
            for (const auto& call : b->onClick.persistentCalls)
                if (call.method == method) return b;
        }
    }
    return nullptr;
}

bool SceneLoaded(const std::string& name) { return engine::SceneManager::GetSceneByName(name) != nullptr; }

engine::Random PlayRandom(int seed, int stage, int round) {
    return engine::Random(static_cast<int64_t>(seed) * 1000003 + static_cast<int64_t>(stage) * 7919 + round);
}

// Frames a novice looks before a throw, on top of the expert's settling (0.5 s to 1.2 s).
constexpr int kNovicePauseMin = 30, kNovicePauseMax = 72;

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", s);
    return text;
}

}  // namespace

bool ParseAutoplaySkill(const std::string& word, AutoplaySkill& out) {
    if (word == "expert") {
        out = AutoplaySkill::Expert;
    } else if (word == "novice") {
        out = AutoplaySkill::Novice;
    } else {
        return false;
    }
    return true;
}

const char* ToString(AutoplaySkill skill) { return skill == AutoplaySkill::Novice ? "novice" : "expert"; }

AutoplayBot::AutoplayBot(AutoplayOptions options)
    : options_(options),
      random_(PlayRandom(options.seed, 0, 0)),
      noise_(static_cast<int64_t>(options.seed) * 7368787 + 1) {}

Vector2 NoviceAim(Vector2 planned, engine::Random& noise) {
    const float turn = noise.Range(-kNoviceAngleDegrees, kNoviceAngleDegrees) * engine::Mathf::Deg2Rad;
    const float stretch = 1.0f + noise.Range(-kNoviceLengthShare, kNoviceLengthShare);
    const float c = std::cos(turn), s = std::sin(turn);
    return Vector2{planned.x * c - planned.y * s, planned.x * s + planned.y * c} * stretch;
}

Vector2 AutoplayBot::Aim(Vector2 planned) {
    return options_.skill == AutoplaySkill::Novice ? NoviceAim(planned, noise_) : planned;
}

bool AutoplayBot::allCleared() const {
    if (static_cast<int>(results_.size()) < options_.stages) return false;
    return std::all_of(results_.begin(), results_.end(), [](const StageResult& r) { return r.cleared; });
}

std::string AutoplayBot::ReportJson() const {
    std::string out = "{\"stages\": [";
    int throws = 0;
    int reSticks = 0;
    std::vector<int> perStage;
    for (size_t i = 0; i < results_.size(); ++i) {
        const StageResult& r = results_[i];
        if (i) out += ", ";
        out += "{\"stage\": " + std::to_string(r.stage) + ", \"cleared\": " + (r.cleared ? "true" : "false") +
               ", \"attempts\": " + std::to_string(r.attempts) + ", \"throws\": " + std::to_string(r.throws) +
               ", \"reSticks\": " + std::to_string(r.reSticks) + ", \"frames\": " + std::to_string(r.frames) +
               ", \"seconds\": " + Seconds(r.seconds) + "}";
        throws += r.throws;
        reSticks += r.reSticks;
        perStage.push_back(r.throws);
    }
    std::sort(perStage.begin(), perStage.end());
    double median = 0;
    if (!perStage.empty()) {
        const size_t n = perStage.size();
        median = n % 2 ? perStage[n / 2] : (perStage[n / 2 - 1] + perStage[n / 2]) / 2.0;
    }
    out += "], \"skill\": \"" + std::string(ToString(options_.skill)) + "\"";
    if (!stopped_.empty()) out += ", \"stopped\": \"" + stopped_ + "\"";
    char summary[160];
    std::snprintf(summary, sizeof summary,
                  ", \"throws\": %d, \"reSticks\": %d, \"reStickShare\": %.4f, \"medianThrowsPerStage\": %.1f}", throws,
                  reSticks, throws ? static_cast<double>(reSticks) / throws : 0.0, median);
    return out + summary;
}

bool AutoplayBot::WriteReport(const std::string& path) const {
    if (!engine::WriteFileAtomically(path, PlayReport::WithTimeValidation(ReportJson()) + "\n")) {
        engine::Log::Error("cannot write the autoplay report " + path);
        return false;
    }
    return true;
}

void AutoplayBot::Stop(const char* reason, const std::string& message) {
    engine::Log::Error("autoplay: " + message);
    stopped_ = reason;
    if (inStage_) EndStage(false);
    finished_ = true;
}

void AutoplayBot::StartStage(int stage) {
    current_ = StageResult{};
    current_.stage = stage;
    current_.attempts = 1;
    inStage_ = true;
    firstThrowTime_ = -1;
    plan_.clear();
}

void AutoplayBot::EndStage(bool cleared) {
    current_.cleared = cleared;
    current_.seconds = cleared && firstThrowTime_ >= 0 ? engine::Time::time() - firstThrowTime_ : 0.0;
    results_.push_back(current_);
    inStage_ = false;
    if (onStageEnd) onStageEnd(current_);
    if (!cleared || static_cast<int>(results_.size()) >= options_.stages) finished_ = true;
}

// The next play repeats the failed one's throws up to its last decision that still has an
// untried alternative, and takes that alternative.
std::vector<int> AutoplayBot::NextPlan() const {
    std::vector<int> plan;
    for (const Decision& d : decisions_) plan.push_back(d.rank);
    while (!plan.empty()) {
        const size_t i = plan.size() - 1;
        if (plan[i] + 1 < std::min(decisions_[i].choices, kBranch)) {
            ++plan[i];
            return plan;
        }
        plan.pop_back();
    }
    return plan;
}

void AutoplayBot::NewScene(GameManager* gm) {
    scene_ = gm;
    const int stage = GameDataManager::GameData().stage;
    if (!inStage_ || stage != current_.stage) {
        if (inStage_) EndStage(false);
        if (finished_) return;
        StartStage(stage);
    } else {
        ++current_.attempts;
        if (current_.attempts > options_.maxAttempts) {
            --current_.attempts;
            EndStage(false);
            return;
        }
        plan_ = NextPlan();
    }
    // Each play of a stage draws the same numbers until it departs from the last one; a search
    // that ran out of alternatives starts over with other waits and press points.
    const int round = plan_.empty() ? current_.attempts : 0;
    random_ = PlayRandom(options_.seed, stage, round);
    decisions_.clear();
    gesture_.clear();
    phase_ = Phase::Waiting;
    settleFrames_ = settleTarget_ = flightFrames_ = attemptFrames_ = attemptThrows_ = waitFrames_ = 0;
    goalSeen_ = deathSeen_ = false;
}

Vector2 AutoplayBot::PlayAreaPoint(GameManager* gm) const {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // The middle of the screen, or the first free spot of a coarse grid around it.
    for (float dy : {0.0f, -0.1f, 0.1f, -0.2f, 0.2f})
        for (float dx : {0.0f, -0.2f, 0.2f}) {
            const Vector2 p{w * (0.5f + dx), h * (0.5f + dy)};
            if (gm->CheckTap(p)) return p;
        }
    return {w * 0.5f, h * 0.5f};
}

void AutoplayBot::Tap(Vector2 screen) {
    gesture_ = {{0, Press::Down, screen}, {1, Press::Up, screen}};
    gestureFrame_ = 0;
}

void AutoplayBot::RunGesture() {
    while (!gesture_.empty() && gesture_.front().frame <= gestureFrame_) {
        const Press p = gesture_.front();
        gesture_.erase(gesture_.begin());
        switch (p.kind) {
            case Press::Down: engine::Input::PointerDown(p.screen); break;
            case Press::Move: engine::Input::PointerMove(p.screen); break;
            case Press::Up:
                engine::Input::PointerMove(p.screen);
                engine::Input::PointerUp(p.screen);
                break;
        }
    }
    ++gestureFrame_;
}

// A drag of the given world length and direction, pressed where no button is, over three frames.
bool AutoplayBot::StartDrag(GameManager* gm, Vector2 worldDrag) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    const Vector2 origin = cam->WorldToScreenPoint({0, 0, 0});
    const Vector2 unit = Vector2(cam->WorldToScreenPoint({1, 0, 0})) - origin;
    const float ppu = unit.x > 0 ? unit.x : 100.0f;
    const Vector2 dragPx = worldDrag * ppu;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // A press point a finger would use: a little jitter, so two seeds press in different places.
    const Vector2 jitter{random_.Range(-12.0f, 12.0f), random_.Range(-12.0f, 12.0f)};
    for (float dy : {0.0f, -0.12f, 0.12f, -0.24f}) {
        const Vector2 centre{w * 0.5f + jitter.x, h * (0.45f + dy) + jitter.y};
        const Vector2 start = centre - dragPx * 0.5f;
        const Vector2 end = centre + dragPx * 0.5f;
        if (start.x < 0 || start.y < 0 || start.x >= w || start.y >= h) continue;
        if (!gm->CheckTap(start)) continue;
        gesture_ = {{0, Press::Down, start}, {1, Press::Move, start + dragPx * 0.5f}, {2, Press::Up, end}};
        gestureFrame_ = 0;
        return true;
    }
    return false;
}

void AutoplayBot::Abandon(GameManager* gm) {
    phase_ = Phase::Abandoning;
    engine::Button* home = gm->homeButton.get();
    auto* rect = home ? dynamic_cast<engine::RectTransform*>(home->transform()) : nullptr;
    if (!rect || !home->gameObject()->activeInHierarchy()) return;
    Tap(rect->screenRect.center());
}

bool AutoplayBot::AnswerDialog() {
    const bool notice = SceneLoaded("UnableWatchVideoDialog");
    const bool offer = SceneLoaded("GetAvatarDialog") || SceneLoaded("TimeSaleDialog");
    if (!notice && !offer) {
        dialogFrames_ = 0;
        noticeSeen_ = false;
        return false;
    }
    if (++dialogFrames_ < kDialogReadFrames) return true;
    engine::Button* button = nullptr;
    if (notice) {
        button = FindButton("UnableWatchVideoDialog", "OnHide");
        noticeSeen_ = true;
    } else {
        const std::string answer = options_.acceptOffers && !noticeSeen_ ? "OnYes" : "OnNo";
        for (const char* scene : {"GetAvatarDialog", "TimeSaleDialog"})
            if (!button) button = FindButton(scene, answer);
    }
    auto* rect = button ? dynamic_cast<engine::RectTransform*>(button->transform()) : nullptr;
    if (rect) {
        Tap(rect->screenRect.center());
        RunGesture();
        dialogFrames_ = 0;
    }
    return true;
}

void AutoplayBot::Decide(GameManager* gm, Mushroom* m) {
    if (attemptThrows_ >= options_.maxThrowsPerAttempt) {
        Abandon(gm);
        return;
    }
    StageView view;
    const float goalX = gm->stageManager && gm->stageManager->goal ? gm->stageManager->goal->GoalPositionX() : 1e6f;
    if (!ThrowPlanner::Read(*m, goalX, view)) return;
    const std::vector<ThrowChoice> choices = ThrowPlanner::Rank(view);
    if (choices.empty()) {
        Abandon(gm);
        return;
    }
    const size_t i = decisions_.size();
    int rank = i < plan_.size() ? plan_[i] : 0;
    rank = std::clamp(rank, 0, static_cast<int>(choices.size()) - 1);
    decisions_.push_back({rank, static_cast<int>(choices.size())});
    if (!StartDrag(gm, Aim(choices[static_cast<size_t>(rank)].drag))) {
        Abandon(gm);
        return;
    }
    throwJoint_ = m->connectedJoint;
    throwFrom_ = m->lastConnectedRigidbody;
    throwTime_ = -1;
    phase_ = Phase::Dragging;
}

void AutoplayBot::Play(GameManager* gm) {
    Mushroom* m = gm->mushroom.get();
    if (!m) return;
    if (m->isDead) {
        deathSeen_ = true;
        return;
    }
    if (++attemptFrames_ > options_.maxFramesPerAttempt && phase_ != Phase::Abandoning) Abandon(gm);
    switch (phase_) {
        case Phase::Waiting:
        case Phase::Flying:
            if (m->IsConnecting()) {
                NoteStick(m);
                phase_ = Phase::Settling;
                settleFrames_ = 0;
                // Let the chain come to rest a moment before pressing, as a player would.
                settleTarget_ = 8 + random_.Next(0, 6);
                if (options_.skill == AutoplaySkill::Novice)
                    settleTarget_ += noise_.Next(kNovicePauseMin, kNovicePauseMax);
            } else if (phase_ == Phase::Flying && ++flightFrames_ > 60 * 12) {
                Abandon(gm);  // rolling or resting somewhere it cannot stick
            }
            break;
        case Phase::Settling:
            if (!m->IsConnecting()) {
                phase_ = Phase::Flying;  // knocked off by a gimmick
                flightFrames_ = 0;
            } else if (++settleFrames_ >= settleTarget_) {
                Decide(gm, m);
            }
            break;
        case Phase::Dragging:
            if (gesture_.empty()) {
                // A throw frees the joint it hung by; one that stuck again at once is still a throw.
                const bool thrown = !throwJoint_;
                if (thrown) {
                    ++attemptThrows_;
                    ++current_.throws;
                    throwTime_ = engine::Time::time();  // the release was the frame before
                    if (firstThrowTime_ < 0) firstThrowTime_ = throwTime_;
                }
                if (!m->IsConnecting()) {
                    phase_ = Phase::Flying;
                    flightFrames_ = 0;
                } else {
                    if (thrown) NoteStick(m);
                    phase_ = Phase::Settling;  // no throw, or one that fizzled; aim again
                    settleFrames_ = 0;
                }
            }
            break;
        case Phase::Abandoning:
        case Phase::Finished: break;
    }
}

void AutoplayBot::NoteStick(Mushroom* m) {
    // Measured from the release in game time (the drag before it runs in slow motion).
    if (throwTime_ >= 0 && throwFrom_ && m->lastConnectedRigidbody.get() == throwFrom_.get() &&
        engine::Time::time() - throwTime_ <= kReStickSeconds)
        ++current_.reSticks;
    throwTime_ = -1;
}

void AutoplayBot::BeforeFrame() {
    if (finished_) return;
    GameManager* gm = GameManager::ExistsInstance() ? GameManager::Instance() : nullptr;
    if (!gm) {
        // Between scenes for a moment is normal; for long, the game is not coming back.
        if (++idleFrames_ > kMaxIdleFrames)
            Stop("noMainScene", "no main scene for " + std::to_string(kMaxIdleFrames) + " frames; stopping");
        return;
    }
    idleFrames_ = 0;
    if (!scene_ || scene_.get() != gm) {
        NewScene(gm);
        if (finished_) return;
    }
    if (MasterDataNotice::Showing()) {
        // The stage cannot be built from the master data; no attempt can change that.
        Stop("masterData", "stage " + std::to_string(current_.stage) + " cannot be played; giving up");
        return;
    }
    // Neither copy of the record could be saved. The dialog has no button that answers it, and it
    // holds the title, so a player reads it and stops; so does the bot, once it has read it.
    if (SceneLoaded("SaveFailedDialog")) {
        if (++saveFailedFrames_ >= kDialogReadFrames) {
            Stop("saveFailed",
                 "the progress could not be saved (the save-failed dialog is up" +
                     std::string(inStage_ ? ", stage " + std::to_string(current_.stage) + " under way" : "") +
                     "); stopping");
            return;
        }
    } else {
        saveFailedFrames_ = 0;
    }
    if (!gesture_.empty()) {
        RunGesture();
        if (!goalSeen_) ++current_.frames;
        return;
    }
    if (!goalSeen_) ++current_.frames;
    if (AnswerDialog()) return;
    switch (gm->state) {
        case GameState::None: break;
        case GameState::Waiting:
            if (++waitFrames_ % kTapInterval == 0) {
                Tap(PlayAreaPoint(gm));
                RunGesture();
            }
            break;
        case GameState::Jumping:
            Play(gm);
            if (!gesture_.empty()) RunGesture();
            break;
        case GameState::Goal:
            if (!goalSeen_) {
                goalSeen_ = true;
                waitFrames_ = 0;
                EndStage(true);
                if (finished_) return;
            }
            // A player taps once the result asks for it, after the gauge has filled.
            if (gm->tapPrompt && !gm->tapPrompt->activeInHierarchy()) break;
            if (++waitFrames_ % kTapInterval == 0) {
                Tap(PlayAreaPoint(gm));
                RunGesture();
            }
            break;
    }
}

void AutoplayBot::AfterFrame() {
    if (finished_) engine::Application::Quit();
}

}  // namespace zelvint::autoplay
