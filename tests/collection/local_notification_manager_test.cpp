// The reminder: when it is scheduled, for when, with which words, and what the desktop keeps of it.
#include "collection/local_notification_manager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "../localization/ui_world_test.h"
#include "../services/fake_service_clock.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/io/log.h"
#include "services/notification_center.h"
#include "tests/support/temp_path.h"
#include "ui/language_manager.h"

namespace zelvint {
namespace {

// Takes the place of the desktop's centre and writes down what the manager asks of it. A cancel is
// counted but does not clear the sent list, so a test can look at reminders from before and after
// a cancel together.
class RecordingCenter final : public NotificationCenter {
public:
    void RegisterChannel(const NotificationChannel& channel) override { channels.push_back(channel); }
    void SendNotification(const LocalNotification& n, const std::string& channelId) override {
        sent.push_back({channelId, n});
    }
    void CancelAllNotifications() override { ++cancels; }
    std::vector<NotificationChannel> channels;
    std::vector<DesktopNotificationCenter::Scheduled> sent;
    int cancels = 0;
};

// Milliseconds since 1970 of a UTC wall-clock time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    // timegm reads the fields as UTC, so the results do not depend on the time zone of the
    // machine. tm counts years from 1900 and months from 0, which makes December 11. Milliseconds
    // are added at the end because tm has no field for them.
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t)) * 1000 + ms;
}

// The shipped words (English) over a small skin sheet: two play-day skins share the value 7.
class ReminderTest : public uitest::UiWorldTest {
protected:
    // The sheet is written and the language chosen before the LanguageManager is created. The fake
    // clock and centre are in place before a test creates the manager, and the last step drops any
    // record still in memory from an earlier test.
    void SetUp() override {
        UiWorldTest::SetUp();
        engine::Application::SetSystemLanguage(engine::SystemLanguage::English);
        // Rows 16 and 17 differ in id and nameId alone, so the name in the reminder tells which
        // one was picked. Row 30 is the stage skin, there to be passed over.
        WriteSheet("AvatarData", R"([
            {"id": 1, "nameId": 1, "category": 1, "prefabName": "a", "acquisitionCondition": 1, "value": 0, "silhouette": false, "ratio": 1},
            {"id": 16, "nameId": 16, "category": 1, "prefabName": "a", "acquisitionCondition": 5, "value": 7, "silhouette": false, "ratio": 1},
            {"id": 17, "nameId": 17, "category": 1, "prefabName": "a", "acquisitionCondition": 5, "value": 7, "silhouette": false, "ratio": 1},
            {"id": 30, "nameId": 15, "category": 1, "prefabName": "a", "acquisitionCondition": 2, "value": 3, "silhouette": false, "ratio": 1}])");
        NewObject("Language")->AddComponent<LanguageManager>();
        clock_->utc = Utc(2026, 12, 24, 10, 0, 0);
        ServiceClock::SetCurrent(clock_);
        NotificationCenter::SetCurrent(center_);
        GameDataManager::Unload();
    }
    void TearDown() override {
        // The world goes first, while the fake clock and centre are still installed, so objects
        // that use them while being destroyed do not reach the real ones.
        engine::Engine::ResetWorld();
        NotificationCenter::SetCurrent(nullptr);
        ServiceClock::SetCurrent(nullptr);
        GameDataManager::Unload();
        UiWorldTest::TearDown();
    }
    // Puts a record both in memory and on disk. A test that does not call this plays a first
    // launch, which the manager treats differently. An owned skin needs no more than its id and
    // category here.
    void SaveRecord(int dailyLoginCount, std::vector<int> owned = {}) {
        GameData record = GameDataManager::CreateData();
        record.dailyLoginCount = dailyLoginCount;
        for (int id : owned) {
            AvatarData row;
            row.id = id;
            row.category = static_cast<int>(AvatarCategory::Avatar);
            record.AddAvatar(row);
        }
        GameDataManager::Replace(record);
        GameDataManager::SaveGameData();
    }
    // Does not run a frame. The manager is enabled in its first update, so a test that needs it
    // working has to call Frame() afterwards.
    LocalNotificationManager* Create() {
        auto* m = NewObject("LocalNotificationManager")->AddComponent<LocalNotificationManager>();
        return m;
    }
    // Goes through the engine, as a real switch to the background would, and then runs one frame.
    void Pause(bool paused) {
        engine::Engine::NotifyApplicationPause(paused);
        Frame();
    }

    std::shared_ptr<servicestest::FakeServiceClock> clock_ = std::make_shared<servicestest::FakeServiceClock>();
    std::shared_ptr<RecordingCenter> center_ = std::make_shared<RecordingCenter>();
};

TEST_F(ReminderTest, TheChannelIsRegisteredWhenTheManagerIsCreated) {
    // No frame follows, so the channel has to be registered on creation and not in the first
    // update.
    Create();
    ASSERT_EQ(center_->channels.size(), 1u);
    EXPECT_EQ(center_->channels[0],
              (NotificationChannel{"tavlo-zelvint-notification", "TAVLO Zelvint Channel", NotificationImportance::High,
                                   "TAVLO Vorn Channel notifications"}));
}

// The reminder is due 24 hours less five seconds after the visit began, however long the visit
// was. A visit begun at 10:00:00 gives 9:59:55 the next day, whether the player leaves at once or
// after half an hour.
TEST_F(ReminderTest, TheReminderFiresADayAfterTheVisitBeganLessFiveSeconds) {
    struct Case {
        int64_t left;
        int64_t fires;
    };
    // Traced for a departure at 10:30:00.999: the visit counts as 1800 whole seconds, which leaves
    // 86400 - 5 - 1800 = 84595 seconds. Added to the moment of leaving, this is 9:59:55.999;
    // rounding up to 1801 would give a second less. In the last case 25 hours leave -3605 seconds,
    // so the result lies before the departure.
    const Case cases[] = {
        {Utc(2026, 12, 24, 10, 30, 0), Utc(2026, 12, 25, 9, 59, 55)},
        // The visit's fraction of a second is cut off, not rounded.
        {Utc(2026, 12, 24, 10, 30, 0, 999), Utc(2026, 12, 25, 9, 59, 55, 999)},
        {Utc(2026, 12, 24, 10, 0, 0), Utc(2026, 12, 25, 9, 59, 55)},
        // A visit longer than a day gives a time already past, passed on as it is.
        {Utc(2026, 12, 25, 11, 0, 0), Utc(2026, 12, 25, 9, 59, 55)},
    };
    SaveRecord(1);
    for (const Case& c : cases) {
        // Removes the manager of the case before, so that one manager answers the pause. It takes
        // the LanguageManager along, which is why that is created again.
        engine::Engine::ResetWorld();
        center_->sent.clear();
        // Has to be set back before Create and the first frame, since the visit is measured from
        // there.
        clock_->utc = Utc(2026, 12, 24, 10, 0, 0);
        NewObject("Language")->AddComponent<LanguageManager>();
        Create();
        Frame();
        clock_->utc = c.left;
        Pause(true);
        ASSERT_EQ(center_->sent.size(), 1u);
        EXPECT_EQ(center_->sent[0].notification.fireTime, c.fires)
            << (c.fires - center_->sent[0].notification.fireTime);
    }
    // Still holds the reminder of the last case; the words and icons do not depend on the time of
    // leaving.
    const auto& n = center_->sent[0];
    EXPECT_EQ(n.channelId, "tavlo-zelvint-notification");
    EXPECT_EQ(n.notification.title, "Your mushroom misses you!");
    EXPECT_EQ(n.notification.smallIcon, "icon_small");
    EXPECT_EQ(n.notification.largeIcon, "icon_large");
}

// The first visit begins at 10:00 and ends at 10:30, the second begins on the return at 12:00.
// Leaving at 12:10 must give 11:59:55 the next day, counted from the return and not from the start
// of the game.
TEST_F(ReminderTest, ComingBackCancelsAndStartsANewVisit) {
    SaveRecord(1);
    auto* m = Create();
    Frame();
    EXPECT_EQ(center_->cancels, 1) << "a returning player's old reminders are cancelled at start";
    clock_->utc = Utc(2026, 12, 24, 10, 30, 0);
    Pause(true);
    clock_->utc = Utc(2026, 12, 24, 12, 0, 0);
    Pause(false);
    EXPECT_EQ(center_->cancels, 2);
    EXPECT_EQ(m->visitBegan(), Utc(2026, 12, 24, 12, 0, 0));
    clock_->utc = Utc(2026, 12, 24, 12, 10, 0);
    Pause(true);
    // Two, because the recording centre keeps the first reminder although it was cancelled.
    ASSERT_EQ(center_->sent.size(), 2u);
    EXPECT_EQ(center_->sent[1].notification.fireTime, Utc(2026, 12, 25, 11, 59, 55));
    // A second "resume" without a pause in between changes nothing.
    Pause(false);
    // Read after a proper return, so the resume that follows has no pause before it and must leave
    // the count alone.
    const int cancels = center_->cancels;
    Pause(false);
    EXPECT_EQ(center_->cancels, cancels);
}

// Tomorrow's play day is the saved count plus one: 6 looks for a skin of value 7 and finds row 16,
// or row 17 when 16 is owned. With both owned, or with a count of 5 where no skin has the value 6,
// the general words are used.
TEST_F(ReminderTest, TheTextNamesTomorrowsUnownedPlayDaySkin) {
    struct Case {
        int dailyLoginCount;
        std::vector<int> owned;
        const char* text;
    };
    const Case cases[] = {
        {6, {}, "Play today and get the Chanterelle!"},
        // Two skins for the same day: the first in the sheet that is not owned.
        {6, {16}, "Play today and get the Oyster Mushroom!"},
        {6, {16, 17}, "Come back and fling your mushroom! How far can you get today?"},
        {5, {}, "Come back and fling your mushroom! How far can you get today?"},
        // A stage skin of value 3 is no play-day skin.
        {2, {}, "Come back and fling your mushroom! How far can you get today?"},
    };
    for (const Case& c : cases) {
        engine::Engine::ResetWorld();
        // Drops the record of the case before, so owned skins do not carry over to the next one.
        GameDataManager::Unload();
        center_->sent.clear();
        NewObject("Language")->AddComponent<LanguageManager>();
        SaveRecord(c.dailyLoginCount, c.owned);
        Create();
        Frame();
        Pause(true);
        ASSERT_EQ(center_->sent.size(), 1u) << c.dailyLoginCount;
        EXPECT_EQ(center_->sent[0].notification.text, c.text) << c.dailyLoginCount;
    }
}

TEST_F(ReminderTest, NothingIsScheduledWithoutARecordTheSwitchOrTheFirstUpdate) {
    // First launch: reminders are enabled but nothing is cancelled, and a departure schedules nothing.
    auto* m = Create();
    Frame();
    EXPECT_TRUE(m->isEnabled());
    // Compare with the returning player, whose start cancels once: without a saved record there
    // can be no old reminders to take back.
    EXPECT_EQ(center_->cancels, 0);
    Pause(true);
    EXPECT_FALSE(m->isPaused()) << "without a record, leaving is not even noted";
    EXPECT_TRUE(center_->sent.empty());
    Pause(false);

    // The switch off.
    engine::Engine::ResetWorld();
    NewObject("Language")->AddComponent<LanguageManager>();
    SaveRecord(1);
    // Written before the manager is created, so the switch is already off at its first update. The
    // record is there this time, which leaves the switch as the one reason for the silence.
    TavloStorageManager::Save(TavloStorageFilename::Settings_Data, Const::LocalNotificationTag, false);
    Create();
    Frame();
    Pause(true);
    EXPECT_TRUE(center_->sent.empty());
}

TEST_F(ReminderTest, ADepartureBeforeTheFirstUpdateSchedulesNothing) {
    SaveRecord(1);
    auto* m = Create();
    EXPECT_FALSE(m->isEnabled());
    // Called directly, since the point is a pause that arrives before any frame has run. The
    // manager is not enabled yet and has to ignore it, although a record exists.
    m->OnApplicationPause(true);
    EXPECT_TRUE(center_->sent.empty());
}

// ---- The desktop's keeping of reminders ------------------------------------------------------

class ScriptedPresenter final : public NotificationPresenter {
public:
    // Notes the call even when it then reports failure. Setting works to false plays a desktop
    // without a notification service.
    bool Show(const NotificationChannel& channel, const LocalNotification& n) override {
        shown.push_back(channel.id + ": " + n.title + " / " + n.text);
        return works;
    }
    void CloseAll() override { ++closed; }
    bool works = true;
    std::vector<std::string> shown;
    int closed = 0;
};

class DesktopCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is emptied at the start as well as at the end, so files left by a run that
        // was broken off cannot be read as reminders.
        dir_ = testsupport::TempPath("zelvint_reminders");
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string File() const { return (dir_ / "notifications.json").string(); }
    // Only title and due time vary; the time is a small number, compared directly with the one
    // handed to ShowDue.
    static LocalNotification Note(const std::string& title, int64_t fire) {
        return {title, "come back", "icon_small", "icon_large", fire};
    }
    const NotificationChannel channel_{"c", "Channel", NotificationImportance::High, "about"};
    std::filesystem::path dir_;
};

TEST_F(DesktopCenterTest, RemindersOutliveTheGameAndShowOnceDue) {
    auto presenter = std::make_shared<ScriptedPresenter>();
    {
        // The braces end this centre before the next one is made, so the second can know the
        // reminders from the file alone.
        DesktopNotificationCenter center(File(), presenter);
        center.RegisterChannel(channel_);
        center.SendNotification(Note("later", 2000), "c");
        center.SendNotification(Note("sooner", 1000), "c");
        center.SendNotification(Note("nowhere", 1000), "unregistered");
    }
    DesktopNotificationCenter again(File(), presenter);
    ASSERT_EQ(again.scheduled().size(), 2u) << "a reminder on an unknown channel is dropped";
    EXPECT_EQ(again.channels(), std::vector<NotificationChannel>{channel_});
    // The due time itself counts as due: at 999 nothing is shown, at 1000 the reminder for 1000
    // is, while the one for 2000 stays.
    again.ShowDue(999);
    EXPECT_TRUE(presenter->shown.empty());
    again.ShowDue(1000);
    EXPECT_EQ(presenter->shown, std::vector<std::string>{"c: sooner / come back"});
    EXPECT_EQ(DesktopNotificationCenter(File(), presenter).scheduled().size(), 1u)
        << "shown means forgotten, on disk too";

    // Without a notification service the reminder goes to the log.
    presenter->works = false;
    engine::ScopedLogCapture log;
    // A reminder that could not be shown is written to the log and forgotten all the same, so it
    // is not tried again at the next check.
    again.ShowDue(5000);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Reminder: later - come back"));
    EXPECT_TRUE(again.scheduled().empty());
}

// Cancelling empties the schedule on disk too and asks the presenter to close, even though nothing
// was shown in this run. The channel stays registered, since it is not a reminder.
TEST_F(DesktopCenterTest, CancelAllForgetsTheScheduledAndClosesTheShown) {
    auto presenter = std::make_shared<ScriptedPresenter>();
    DesktopNotificationCenter center(File(), presenter);
    center.RegisterChannel(channel_);
    center.SendNotification(Note("a", 1000), "c");
    center.CancelAllNotifications();
    EXPECT_EQ(presenter->closed, 1);
    EXPECT_TRUE(DesktopNotificationCenter(File(), presenter).scheduled().empty());
    EXPECT_EQ(DesktopNotificationCenter(File(), presenter).channels().size(), 1u);
}

// Text cut off in the middle, valid JSON that is not an object and bytes that are not UTF-8 are
// all treated alike: one warning, an empty schedule, and the old contents kept under another name
// instead of being overwritten.
TEST_F(DesktopCenterTest, ADamagedFileIsMovedAsideAndTheRemindersStartEmpty) {
    const char* damaged[] = {"{\"scheduled\": [", "[1, 2]", "\xff\xfe", ""};
    for (const char* text : damaged) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the centre opens the file.
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
        // Without this, the file moved aside in an earlier round would satisfy the check below.
        std::filesystem::remove(File() + ".damaged");
        engine::ScopedLogCapture log;
        DesktopNotificationCenter center(File(), nullptr);
        EXPECT_TRUE(center.scheduled().empty());
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << text;
        EXPECT_TRUE(std::filesystem::exists(File() + ".damaged")) << text;
        center.RegisterChannel(channel_);
        EXPECT_EQ(DesktopNotificationCenter(File(), nullptr).channels().size(), 1u)
            << "the next write starts a good file";
    }
}

// Unlike a damaged file, a readable one with bad entries keeps its good ones. An unknown
// importance and a bare number cost one channel entry each. A due time given as a string, a title
// given as a number and a null cost one reminder each and leave the first in place.
TEST_F(DesktopCenterTest, EntriesOfAWrongFormAreDroppedOneByOne) {
    const auto contents = DesktopNotificationCenter::FromJson(R"({
        "channels": [{"id": "c", "name": "C", "importance": "High", "description": ""},
                     {"id": "", "name": "no id", "importance": "High", "description": ""},
                     {"id": "d", "name": "D", "importance": "Loud", "description": ""}, 7],
        "scheduled": [{"channel": "c", "title": "t", "text": "x", "smallIcon": "s", "largeIcon": "l", "fireTime": 5},
                      {"channel": "c", "title": "t", "text": "x", "smallIcon": "s", "largeIcon": "l", "fireTime": "5"},
                      {"channel": "c", "title": 3, "text": "x", "smallIcon": "s", "largeIcon": "l", "fireTime": 5},
                      null]})");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->channels.size(), 1u);
    ASSERT_EQ(contents->scheduled.size(), 1u);
    EXPECT_EQ(contents->scheduled[0].notification.fireTime, 5);
    // And what is written reads back the same.
    const auto round =
        DesktopNotificationCenter::FromJson(DesktopNotificationCenter::ToJson(contents->channels, contents->scheduled));
    // Guards the comparisons below, which look into the result of the second reading.
    ASSERT_TRUE(round);
    EXPECT_EQ(round->channels, contents->channels);
    EXPECT_EQ(round->scheduled, contents->scheduled);
}

// ---- One reminder across quit and restart ----------------------------------------------------

// What the desktop shows and what stays on it.
class ScreenPresenter final : public NotificationPresenter {
public:
    // A shown reminder starts in ours. From there CloseAll takes it down, or KeepShown moves it to
    // kept, where a later CloseAll no longer reaches it.
    bool Show(const NotificationChannel& channel, const LocalNotification& n) override {
        shown.push_back(channel.id + ": " + n.title);
        ours.push_back(shown.back());
        return true;
    }
    void CloseAll() override { ours.clear(); }
    void KeepShown() override {
        kept.insert(kept.end(), ours.begin(), ours.end());
        ours.clear();
    }
    std::vector<std::string> shown;  // every showing
    std::vector<std::string> ours;   // up, and closed by a cancel
    std::vector<std::string> kept;   // up, and left up
};

// The window closes half an hour into a visit: the reminder is scheduled as for leaving, in the
// desktop's file. The next start finds it: shown once, through the same service, when it came due
// while the game was closed, and left up; cancelled unseen when it is not due yet. Either way the
// new visit leaves nothing scheduled and nothing is shown twice.
TEST_F(ReminderTest, OneReminderIsFollowedAcrossQuitAndRestart) {
    const auto dir = testsupport::TempPath("zelvint_reminder_quit");
    struct Case {
        const char* what;
        int64_t restart;
        size_t shown;
    };
    // The visit begins at 10:00:00, so the reminder is due at 9:59:55 the next day. The second and
    // third cases stand on either side of that moment: at the very second it is shown, one second
    // earlier it is cancelled unseen.
    const Case cases[] = {
        {"two days later", Utc(2026, 12, 26, 9, 0, 0), 1},
        {"at the second it is due", Utc(2026, 12, 25, 9, 59, 55), 1},
        {"a second before it is due", Utc(2026, 12, 25, 9, 59, 54), 0},
        {"an hour later", Utc(2026, 12, 24, 11, 30, 0), 0},
    };
    SaveRecord(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // One presenter serves all the starts of a case, as the desktop stays while the game comes
        // and goes, so its lists show what happened over all of them.
        auto presenter = std::make_shared<ScreenPresenter>();
        // Plays one launch of the game: a new world and a new centre over the same file. The file
        // and the saved record carry over. The clock is set before the manager is created, because
        // the start of the visit and what counts as due both depend on it.
        auto start = [&](int64_t now) {
            engine::Engine::ResetWorld();
            NotificationCenter::SetCurrent(
                std::make_shared<DesktopNotificationCenter>((dir / "notifications.json").string(), presenter));
            clock_->utc = now;
            NewObject("Language")->AddComponent<LanguageManager>();
            Create();
            Frame();
        };
        start(Utc(2026, 12, 24, 10, 0, 0));
        clock_->utc = Utc(2026, 12, 24, 10, 30, 0);
        // Quits without a pause before it, so the quit itself has to schedule the reminder. A
        // second centre without a presenter then reads the file just to look.
        engine::Engine::NotifyApplicationQuit();
        ASSERT_EQ(DesktopNotificationCenter((dir / "notifications.json").string(), nullptr).scheduled().size(), 1u);
        EXPECT_TRUE(presenter->shown.empty());

        start(c.restart);
        ASSERT_EQ(presenter->shown.size(), c.shown);
        if (c.shown) {
            EXPECT_EQ(presenter->shown[0], "tavlo-zelvint-notification: Your mushroom misses you!");
            // For this to hold, the due reminder has to be shown and handed over with KeepShown
            // before the new visit cancels; in the other order the cancel would drop it or take it
            // down.
            EXPECT_EQ(presenter->kept, presenter->shown) << "the cancel of the new visit leaves it up";
        }
        EXPECT_TRUE(DesktopNotificationCenter((dir / "notifications.json").string(), nullptr).scheduled().empty());
        for (int i = 0; i < 5; ++i) Frame();
        // Three days on, in milliseconds, far past any due time. The game was not left in between,
        // so nothing new was scheduled, and a reminder still in the file would be shown now and
        // raise the count.
        start(c.restart + 3 * 86400000LL);
        EXPECT_EQ(presenter->shown.size(), c.shown) << "shown once";
    }
    std::filesystem::remove_all(dir);
}

// A quit after the game already went to the background schedules nothing more.
TEST_F(ReminderTest, AQuitFromTheBackgroundKeepsTheOneReminder) {
    SaveRecord(1);
    Create();
    Frame();
    // This schedules the reminder and leaves the manager paused. The quit that follows finds the
    // departure already noted and must not send a second one.
    Pause(true);
    engine::Engine::NotifyApplicationQuit();
    EXPECT_EQ(center_->sent.size(), 1u);
}

}  // namespace
}  // namespace zelvint
