// The autoplay bot: plays stages with nothing but what a player has (press, drag and release at
// screen positions), aiming by looking at the scene. A stage and its physics are the same every
// time it is built, so when the character falls the bot plays the stage again, repeating the
// throws that worked and trying the next-best one where it went wrong (a depth-first search over
// ranked throws). Skin offers it answers with their buttons, accepting or declining as told; an
// unable-to-watch notice it closes and then declines the offer under it. The save-failed dialog
// has no answer but to stop playing (nothing played from then on is kept), so the bot stops
// there and says why. It hooks into the headless runner before and after every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics/joint2d.h"
#include "engine/physics/rigidbody2d.h"

namespace zelvint {

class GameManager;
class Mushroom;

namespace autoplay {

// How well the bot aims. An expert throws exactly the drag it planned; a novice aims as a person
// does: the drag's angle off by up to about ±10°, its length by up to about ±20 %, and a short
// pause before each throw, so its figures stand for a new player's.
enum class AutoplaySkill { Expert, Novice };

struct AutoplayOptions {
    int stages = 1;                     // stages to clear, from the one in the record
    int seed = 0;                       // varies the bot's own small choices (press points, waits)
    int maxAttempts = 40;               // plays of one stage before the bot gives up on it
    int maxThrowsPerAttempt = 30;       // throws of one play before it goes home and retries
    int maxFramesPerAttempt = 60 * 90;  // frames of one play before it goes home and retries
    bool acceptOffers = true;           // press "watch" on skin offers (false: "no")
    AutoplaySkill skill = AutoplaySkill::Expert;
};

// "expert" or "novice"; false for any other word.
bool ParseAutoplaySkill(const std::string& word, AutoplaySkill& out);
const char* ToString(AutoplaySkill skill);

// A person's version of a planned drag: turned by up to kNoviceAngleDegrees either way and
// stretched or shortened by up to kNoviceLengthShare, both drawn from `noise`.
constexpr float kNoviceAngleDegrees = 10.0f;
constexpr float kNoviceLengthShare = 0.2f;
engine::Vector2 NoviceAim(engine::Vector2 planned, engine::Random& noise);

struct StageResult {
    int stage = 0;
    bool cleared = false;
    int attempts = 0;  // plays of the stage, the clearing one included
    int throws = 0;    // throws over all those plays
    int reSticks = 0;  // throws that stuck again to the body they left within kReStickSeconds
    int frames = 0;    // frames over all those plays, up to the goal
    // Game seconds from the stage's first throw to its goal, falls and restarts included (0 when
    // it was not cleared or never thrown).
    double seconds = 0;
};

class AutoplayBot {
public:
    explicit AutoplayBot(AutoplayOptions options);

    // Call after the frame's input edges were cleared and before Engine::Frame.
    void BeforeFrame();
    // Call after Engine::Frame; asks the application to quit once the bot is done.
    void AfterFrame();

    bool finished() const { return finished_; }
    // Every stage finished so far (cleared or given up), in order.
    const std::vector<StageResult>& results() const { return results_; }
    bool allCleared() const;
    // Why the run stopped before its stages were done: "" (it did not), "saveFailed" (the
    // progress could not be saved), "masterData" (the stage cannot be built) or "noMainScene".
    const std::string& stopped() const { return stopped_; }
    // {"stages": [{"stage": 1, "cleared": true, "attempts": 1, "throws": 4, "frames": 912,
    //  "seconds": 14.2}, …], "skill": "expert",
    //  "stopped": "saveFailed" (only when it stopped early), …}
    std::string ReportJson() const;
    bool WriteReport(const std::string& path) const;
    // A throw that sticks to the body it left this soon has fizzled.
    static constexpr float kReStickSeconds = 0.3f;

    // Told when a stage ends (cleared or given up), before the next one starts.
    std::function<void(const StageResult&)> onStageEnd;

private:
    enum class Phase { Waiting, Settling, Dragging, Flying, Abandoning, Finished };
    struct Decision {
        int rank = 0;
        int choices = 0;
    };
    struct Press {
        int frame;  // frames from the start of the gesture
        enum { Down, Move, Up } kind;
        engine::Vector2 screen;
    };

    void NewScene(GameManager* gm);
    void StartStage(int stage);
    void EndStage(bool cleared);
    void Play(GameManager* gm);
    void Decide(GameManager* gm, Mushroom* m);
    bool StartDrag(GameManager* gm, engine::Vector2 worldDrag);
    void Tap(engine::Vector2 screen);
    void Abandon(GameManager* gm);
    // Ends the run before its stages are done; the stage under way counts as not cleared.
    void Stop(const char* reason, const std::string& message);
    // Answers an offer or notice that is up, by tapping its button on screen as a player would;
    // true while one is up (the game waits for it).
    bool AnswerDialog();
    void RunGesture();
    void NoteStick(Mushroom* m);
    std::vector<int> NextPlan() const;
    // The drag the bot's hand makes for a planned one: the same for an expert.
    engine::Vector2 Aim(engine::Vector2 planned);
    engine::Vector2 PlayAreaPoint(GameManager* gm) const;

    AutoplayOptions options_;
    std::vector<StageResult> results_;
    StageResult current_;
    bool inStage_ = false;
    bool finished_ = false;
    std::string stopped_;

    engine::Ref<GameManager> scene_;
    Phase phase_ = Phase::Waiting;
    engine::Random random_;
    // A novice's aiming errors and pauses: one generator for the whole run, seeded by the run's
    // seed, so the same seed gives the same errors while each play of a stage gets new ones.
    engine::Random noise_;
    std::vector<int> plan_;            // ranks to follow in this play
    std::vector<Decision> decisions_;  // what this play did
    std::vector<Press> gesture_;
    int gestureFrame_ = 0;
    int settleFrames_ = 0;
    int settleTarget_ = 0;
    int flightFrames_ = 0;
    int attemptFrames_ = 0;
    int attemptThrows_ = 0;
    int waitFrames_ = 0;
    int idleFrames_ = 0;
    bool goalSeen_ = false;
    // The throw under way: the joint it should free, the body it leaves and when it went.
    engine::Ref<engine::FixedJoint2D> throwJoint_;
    engine::Ref<engine::Rigidbody2D> throwFrom_;
    double throwTime_ = -1;
    double firstThrowTime_ = -1;
    engine::Vector2 lastDrag_{};  // SCRATCH  // game time of the stage's first throw
    bool deathSeen_ = false;
    int dialogFrames_ = 0;      // frames the current dialog has been up without an answer
    bool noticeSeen_ = false;   // the unable-to-watch notice came up over the current offer
    int saveFailedFrames_ = 0;  // frames the save-failed dialog has been up
};

}  // namespace autoplay
}  // namespace zelvint
