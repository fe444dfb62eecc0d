/*
 * Drives TransitionManager frame by frame and compares two views of the same state: its
 * loadedSceneList and the scenes the engine really has loaded. The tests first call Boot, which
 * loads the boot scene and waits for Main; later requests finish over following frames, so frames
 * are stepped before the result is read. The scene type decides what survives: LoadScene and
 * ResetSceneRoutine take Default scenes away and leave ManualUnloadOnly ones. Further tests cover
 * dialog queues whose scene fails to load, and repeated requests for one notice.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/reflection.h"
#include "engine/io/log.h"
#include "startup_test_support.h"
#include "ui/dialog_manager.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/transition_manager.h"
#include "ui/unable_watch_video_dialog_manager.h"

namespace zelvint {
namespace {

using Entry = std::pair<SceneType, GameScenes>;

class TransitionTest : public startuptest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // Each other scene gets a plain file, so a test may ask for whichever it likes; the boot
        // scene is written separately because it has to carry the manager.
        for (GameScenes s : AllGameScenes())
            if (s != GameScenes::TransitionManager) WriteScene(std::string(ToString(s)));
        WriteFile("Scenes/TransitionManager.json",
                  R"({"objects": [{"name": "TransitionManager", "components": [{"type": "TransitionManager"}]}]})");
    }
    // Boots: the boot scene, whose manager loads Main and makes it active.
    TransitionManager* Boot() {
        engine::SceneManager::LoadScene("TransitionManager");
        Frames(4);
        return TransitionManager::Instance();
    }
    // A dialog whose scene file is missing never comes up and never calls HideDialog; the load
    // failure must free its queue, or every later dialog of that queue would wait for ever.
    template <class Queue>
    void MissingDialogSceneFreesItsQueue(TransitionManager* tm, GameScenes scene) {
        // The queue is reached through static calls, so a dialog left from an earlier round would
        // keep the first one below from starting.
        Queue::ResetAll();
        std::filesystem::remove(root_ / "res" / "Scenes" / (std::string(ToString(scene)) + ".json"));
        // The file was written in SetUp and may have been looked up already; clearing the cache
        // makes the next load notice that it is gone.
        engine::Resources::ClearCache();
        engine::ScopedLogCapture log;
        Queue::ShowDialog([tm, scene] { tm->LoadSceneAdditive(scene, SceneType::Default); });
        bool nextCameUp = false;
        // This second dialog waits behind the first, so its callback can only run once the failed
        // load has freed the queue.
        Queue::ShowDialog([&] { nextCameUp = true; });
        Frames(3);
        EXPECT_TRUE(nextCameUp) << ToString(scene);
        EXPECT_FALSE(tm->Exists(scene)) << "a scene that is not there is not listed";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                                 "Transition: the scene " + std::string(ToString(scene)) + " could not be loaded"));
        // Ends the second dialog, which holds the queue by now; with nothing else waiting, the
        // queue must then be empty.
        Queue::HideDialog();
        EXPECT_FALSE(Queue::ExistsDialog());
        Queue::ResetAll();
    }
};

TEST_F(TransitionTest, BootLoadsMainAdditivelyAndMakesItActive) {
    TransitionManager* tm = Boot();
    ASSERT_TRUE(tm);
    EXPECT_TRUE(Loaded("TransitionManager"));
    EXPECT_TRUE(Loaded("Main"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), engine::SceneManager::GetSceneByName("Main"));
    EXPECT_EQ(tm->loadedSceneList, (std::vector<Entry>{{SceneType::Default, GameScenes::Main}}));
}

TEST_F(TransitionTest, LoadSceneKeepsManualUnloadOnlyScenes) {
    TransitionManager* tm = Boot();
    tm->LoadSceneAdditive(GameScenes::UnableWatchVideoDialog, SceneType::ManualUnloadOnly);
    tm->LoadSceneAdditive(GameScenes::SettingsDialog, SceneType::Default);
    Frames(2);
    ASSERT_TRUE(Loaded("UnableWatchVideoDialog"));
    ASSERT_TRUE(Loaded("SettingsDialog"));
    // Old and new scene are both called "Main", so the name cannot tell them apart. The Ref turns
    // null when the old scene's object is destroyed, which shows that the scene was really
    // replaced.
    engine::Ref<engine::GameObject> oldMain(engine::SceneManager::GetSceneByName("Main")->GetRootGameObjects()[0]);

    tm->LoadScene(GameScenes::Main);
    Frames(3);
    EXPECT_FALSE(oldMain) << "the old main scene went";
    EXPECT_TRUE(Loaded("Main")) << "and a fresh one came";
    EXPECT_FALSE(Loaded("SettingsDialog"));
    EXPECT_TRUE(Loaded("UnableWatchVideoDialog"));
    // The kept dialog was listed after the old Main; it now comes first because the old entry was
    // removed and the fresh Main was added at the end.
    EXPECT_EQ(tm->loadedSceneList,
              (std::vector<Entry>{{SceneType::ManualUnloadOnly, GameScenes::UnableWatchVideoDialog},
                                  {SceneType::Default, GameScenes::Main}}));
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
    EXPECT_TRUE(Loaded("TransitionManager")) << "the boot scene is never unloaded";
}

// The main scene's own code asks for its replacement; it must be able to finish its frame.
class AsksForReload : public engine::Behaviour {
public:
    bool ask = false;
    int afterCall = 0;
    void Update() override {
        if (!ask) return;
        // Cleared before the call so that one request is made, not one in each frame.
        ask = false;
        TransitionManager::Instance()->LoadScene(GameScenes::Main);
        // If LoadScene destroyed the old scene on the spot, this would write to a freed object;
        // the unload therefore has to wait until the updates are done.
        ++afterCall;  // touches this object after the call
    }
};
ENGINE_REGISTER(AsksForReload, engine::Behaviour)

TEST_F(TransitionTest, ASceneMayAskForItsOwnReplacement) {
    TransitionManager* tm = Boot();
    auto* asker = engine::SceneManager::GetSceneByName("Main")->GetRootGameObjects()[0]->AddComponent<AsksForReload>();
    engine::Ref<AsksForReload> ref(asker);
    asker->ask = true;
    Frame();
    EXPECT_FALSE(ref) << "gone at the end of the frame it asked in";
    Frames(2);
    EXPECT_TRUE(Loaded("Main"));
    EXPECT_EQ(tm->loadedSceneList.size(), 1u);
}

TEST_F(TransitionTest, TheSameReplacementAskedTwiceInAFrameIsMadeOnce) {
    TransitionManager* tm = Boot();
    auto* asker = engine::SceneManager::GetSceneByName("Main")->GetRootGameObjects()[0]->AddComponent<AsksForReload>();
    asker->ask = true;
    // This request is made between frames and the asker's comes from its Update in the next Frame,
    // so both are pending when that frame ends.
    tm->LoadScene(GameScenes::Main);  // both land in the same frame
    Frame();
    Frames(2);
    int mains = 0;
    // The scenes are counted one by one because a lookup by name would be satisfied by one Main
    // and not reveal a second.
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (engine::SceneManager::GetSceneAt(i)->name() == "Main") ++mains;
    EXPECT_EQ(mains, 1);
    EXPECT_EQ(tm->loadedSceneList, (std::vector<Entry>{{SceneType::Default, GameScenes::Main}}));
}

TEST_F(TransitionTest, ASceneReplacedInTheFrameItWasAskedForDoesNotStay) {
    TransitionManager* tm = Boot();
    tm->LoadScene(GameScenes::DebugOption);
    tm->LoadScene(GameScenes::Main);
    // Enough frames for a late DebugOption load to show itself, had it not been dropped.
    Frames(4);
    EXPECT_FALSE(Loaded("DebugOption"));
    EXPECT_TRUE(Loaded("Main"));
    EXPECT_EQ(tm->loadedSceneList, (std::vector<Entry>{{SceneType::Default, GameScenes::Main}}));
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
}

TEST_F(TransitionTest, UnloadSceneRunsItsCallbackAfterTheEntryIsGone) {
    TransitionManager* tm = Boot();
    tm->LoadSceneAdditive(GameScenes::SettingsDialog, SceneType::Default);
    Frames(2);
    ASSERT_TRUE(tm->Exists(GameScenes::SettingsDialog));
    int calls = 0;
    // Both flags start as true, so the checks below fail if the callback never runs or runs too
    // early.
    bool existedAtCallback = true, loadedAtCallback = true;
    tm->UnloadScene(GameScenes::SettingsDialog, [&] {
        ++calls;
        existedAtCallback = tm->Exists(GameScenes::SettingsDialog);
        loadedAtCallback = Loaded("SettingsDialog");
    });
    EXPECT_EQ(calls, 0) << "the unload completes on a later frame";
    Frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(existedAtCallback);
    EXPECT_FALSE(loadedAtCallback);
    EXPECT_EQ(tm->loadedSceneList, (std::vector<Entry>{{SceneType::Default, GameScenes::Main}}));
}

TEST_F(TransitionTest, UnloadingAnUnlistedSceneStillUnloadsAndCallsBack) {
    TransitionManager* tm = Boot();
    // Loaded past the manager, so the scene is in the engine but has no entry in loadedSceneList.
    engine::SceneManager::LoadSceneImmediate("SaveFailedDialog");
    int calls = 0;
    tm->UnloadScene(GameScenes::SaveFailedDialog, [&] { ++calls; });
    // Nothing has to be unloaded here, yet the callback must still come, or a caller waiting for
    // it would hang; that makes the 2 calls expected below.
    tm->UnloadScene(GameScenes::AvatarDialog, [&] { ++calls; });  // not loaded at all
    Frames(3);
    EXPECT_FALSE(Loaded("SaveFailedDialog"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(tm->loadedSceneList.size(), 1u);
}

TEST_F(TransitionTest, ResetSceneOnAnEmptyListEndsAtOnce) {
    TransitionManager* tm = Boot();
    tm->loadedSceneList.clear();
    engine::RoutineHandle h = tm->StartCoroutine(tm->ResetSceneRoutine());
    // No frame has been stepped, so the routine must have finished inside StartCoroutine; with no
    // unload to wait for, nothing later would end it.
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(TransitionTest, ResetSceneUnloadsAllButManualScenesAndEndsAfterTheLast) {
    TransitionManager* tm = Boot();
    tm->LoadSceneAdditive(GameScenes::ApplicationExitConfirmDialog, SceneType::ManualUnloadOnly);
    tm->LoadSceneAdditive(GameScenes::AvatarDialog, SceneType::Default);
    Frames(2);
    engine::RoutineHandle h = tm->StartCoroutine(tm->ResetSceneRoutine());
    // Of the three entries Main, exit dialog and AvatarDialog, the two Default ones are dropped
    // before the routine first waits. The scenes themselves take longer to go, which is why the
    // routine is still running below.
    EXPECT_EQ(tm->loadedSceneList,
              (std::vector<Entry>{{SceneType::ManualUnloadOnly, GameScenes::ApplicationExitConfirmDialog}}))
        << "entries leave at once";
    EXPECT_TRUE(h.IsRunning());
    Frames(3);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(Loaded("Main"));
    EXPECT_FALSE(Loaded("AvatarDialog"));
    EXPECT_TRUE(Loaded("ApplicationExitConfirmDialog"));
}

TEST_F(TransitionTest, ExistsFindsAnyEntryOfTheScene) {
    TransitionManager* tm = Boot();
    EXPECT_TRUE(tm->Exists(GameScenes::Main));
    // The boot scene is loaded but has no entry, and Exists answers from the list.
    EXPECT_FALSE(tm->Exists(GameScenes::TransitionManager));
    // The reverse case: an entry is added by hand for a scene that was never loaded, and Exists
    // must still find it.
    tm->loadedSceneList.emplace_back(SceneType::ManualUnloadOnly, GameScenes::TimeSaleDialog);
    EXPECT_TRUE(tm->Exists(GameScenes::TimeSaleDialog));
}

TEST_F(TransitionTest, ASecondManagerRemovesItself) {
    TransitionManager* tm = Boot();
    // Brings in a second copy of the boot scene with its own manager, while the first must stay
    // the instance and keep its single Main entry.
    engine::SceneManager::LoadSceneImmediate("TransitionManager");
    Frames(3);
    EXPECT_EQ(TransitionManager::Instance(), tm);
    EXPECT_EQ(tm->loadedSceneList.size(), 1u) << "the duplicate loaded nothing";
}

TEST_F(TransitionTest, AMissingDialogSceneFreesItsQueue) {
    TransitionManager* tm = Boot();
    // The helper resets the queue before and after each scene, so the rounds do not affect one
    // another.
    for (GameScenes s : {GameScenes::SettingsDialog, GameScenes::ApplicationExitConfirmDialog})
        MissingDialogSceneFreesItsQueue<DialogManager>(tm, s);
    for (GameScenes s : {GameScenes::GetAvatarDialog, GameScenes::TimeSaleDialog})
        MissingDialogSceneFreesItsQueue<OverlapDialogManager>(tm, s);
    EXPECT_FALSE(DialogManager::IsShowingDialog());
}

TEST_F(TransitionTest, TheUnableToWatchNoticeComesUpOnceForTwoRequests) {
    TransitionManager* tm = Boot();
    // The notice is requested at three moments: before anything is loaded, while its scene is
    // loading and when it is up. Only the first may load a scene.
    UnableWatchVideoDialogManager::ShowDialog();
    Frame();
    UnableWatchVideoDialogManager::ShowDialog();  // still loading
    Frames(2);
    UnableWatchVideoDialogManager::ShowDialog();  // up
    Frames(2);
    int notices = 0;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (engine::SceneManager::GetSceneAt(i)->name() == "UnableWatchVideoDialog") ++notices;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(tm->loadedSceneList,
              (std::vector<Entry>{{SceneType::Default, GameScenes::Main},
                                  {SceneType::ManualUnloadOnly, GameScenes::UnableWatchVideoDialog}}));
}

TEST(GameScenesTest, NamesAreTheMembers) {
    EXPECT_EQ(ToString(GameScenes::ApplicationExitConfirmDialog), "ApplicationExitConfirmDialog");
    EXPECT_EQ(static_cast<int>(GameScenes::SaveFailedDialog), 9);
    // The values have gaps: 9 is a member but 7 has no name, and ToString answers such a number
    // with an empty string.
    EXPECT_EQ(ToString(static_cast<GameScenes>(7)), "");
}

}  // namespace
}  // namespace zelvint
