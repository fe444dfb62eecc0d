/*
 * Turns leaving and returning into scheduling and cancelling a reminder. Start sets isEnable,
 * without which SetNotification and CancelAllNotifications do nothing; a pause or a quit then goes
 * through SetNotification, which works out the delay and the text and hands them to the
 * notification center. Resuming cancels and restarts the visit clock in beginTime, and isPause
 * keeps a quit that follows a pause from scheduling a second time.
 */
#include "collection/local_notification_manager.h"

#include "collection/avatar_rules.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "data/tavlo_storage_manager.h"
#include "engine/core/reflection.h"
#include "services/notification_center.h"
#include "services/service_clock.h"
#include "ui/language_manager.h"

namespace zelvint {

namespace {
int64_t Now() { return ServiceClock::Current().UtcNowMilliseconds(); }

// A player with no stored setting counts as having reminders on.
bool ReminderSwitchOn() { return TavloStorageManager::ReadSetting<bool>(Const::LocalNotificationTag, true); }

std::string UiWord(int id) {
    LanguageManager* language = LanguageManager::Instance();
    return language ? language->GetWordUI(id) : " ";
}
}  // namespace

void LocalNotificationManager::Awake() {
    // When CheckInstance returns true, this object neither starts the visit clock nor registers
    // the channel.
    if (CheckInstance()) return;
    beginTime = Now();
    NotificationCenter::Current().RegisterChannel(
        {ChannelId, ChannelName, NotificationImportance::High, ChannelDescription});
}

void LocalNotificationManager::Start() {
    // A reminder that came due while the game was closed is shown once now, before this visit
    // cancels the rest.
    NotificationCenter::Current().DeliverMissed();
    if (!GameDataManager::ExistsGameData())
        RegisterNotification();  // the first launch: nothing to cancel yet
    else
        Enable();
}

void LocalNotificationManager::Update() { NotificationCenter::Current().Update(); }

void LocalNotificationManager::OnApplicationPause(bool paused) {
    if (!GameDataManager::ExistsGameData()) return;
    if (paused) {
        isPause = true;
        SetNotification();
    } else if (isPause) {
        // Reached only after a recorded pause, so a resume call without one leaves the visit clock
        // and the reminders alone.
        isPause = false;
        beginTime = Now();
        CancelAllNotifications();
    }
}

void LocalNotificationManager::OnApplicationQuit() {
    // Closing the game is leaving it: the reminder is scheduled as for the background, unless
    // going there already did. The record in memory counts: the quit saves it.
    if (isPause || (!GameDataManager::ExistsGameData() && !GameDataManager::IsLoaded())) return;
    isPause = true;
    SetNotification();
}

void LocalNotificationManager::RegisterNotification() { isEnable = true; }

void LocalNotificationManager::Enable() {
    // Must be set before the call below, which does nothing while it is false.
    isEnable = true;
    CancelAllNotifications();
}

int LocalNotificationManager::FirstDayInterval() const {
    // Whole seconds of the visit, the fraction cut off.
    const int64_t visitSeconds = (Now() - beginTime) / 1000;
    // A visit of 600 seconds gives 86400 - 600 - 5 = 85795.
    return static_cast<int>(OneDayInterval - visitSeconds - Delay);
}

std::string LocalNotificationManager::ReminderText(int dailyLoginCount, const GameData& record) {
    const int loginCount = dailyLoginCount + 1;
    // With dailyLoginCount 2 this looks for a play-days row of value 3; the first one in sheet
    // order that is not owned yet wins.
    for (const auto& row : AvatarRules::Sheet()) {
        if (row->Condition() == AcquisitionCondition::PlayDays && row->value == loginCount && !record.HasAvatar(*row))
            return AvatarRules::Fill(UiWord(NotificationComebackBonusStringId), {AvatarRules::Name(*row)});
    }
    return UiWord(NotificationRecall1StringId);
}

void LocalNotificationManager::SetNotification() {
    // The text depends on the record, so nothing is scheduled before it is loaded.
    if (!isEnable || !GameDataManager::IsLoaded()) return;
    if (!ReminderSwitchOn()) return;
    const std::string title = UiWord(NotificationTitleStringId);
    const int triggerInSeconds = FirstDayInterval();
    GameData& record = GameDataManager::GameData();
    SendLocalNotification(triggerInSeconds, title, ReminderText(record.dailyLoginCount, record), 0);
}

void LocalNotificationManager::SendLocalNotification(int triggerInSeconds, const std::string& title,
                                                     const std::string& message, int /*id*/) {
    // Adding the delay to the present time puts the reminder about 86395 seconds after beginTime,
    // however long the visit was.
    LocalNotification n{title, message, SmallIcon, LargeIcon, Now() + int64_t{triggerInSeconds} * 1000};
    NotificationCenter::Current().SendNotification(n, ChannelId);
}

void LocalNotificationManager::CancelAllNotifications() {
    if (isEnable) NotificationCenter::Current().CancelAllNotifications();
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::LocalNotificationManager, engine::Behaviour)
