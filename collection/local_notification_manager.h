// Schedules one reminder whenever the player leaves the game (to the background, or closing it),
// timed one day after the visit began (less five seconds), and cancels every reminder when the
// player comes back; a start first has the platform show what came due while the game was
// closed. The text names the skin that tomorrow's play day would unlock, if there is one not
// owned yet.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/singleton_behaviour.h"

namespace zelvint {

class LocalNotificationManager : public SingletonBehaviour<LocalNotificationManager> {
public:
    static constexpr int NotificationTitleStringId = 1000;
    static constexpr int NotificationRecall1StringId = 1002;
    static constexpr int NotificationComebackBonusStringId = 1003;
    static constexpr const char* ChannelId = "tavlo-zelvint-notification";
    static constexpr int OneDayInterval = 86400;
    static constexpr int Delay = 5;
    static constexpr const char* ChannelName = "TAVLO Zelvint Channel";
    static constexpr const char* ChannelDescription = "TAVLO Vorn Channel notifications";
    static constexpr const char* SmallIcon = "icon_small";
    static constexpr const char* LargeIcon = "icon_large";

    // Reminders may be scheduled and cancelled from now on.
    void RegisterNotification();
    // The same, cancelling every reminder.
    void Enable();

    bool isEnabled() const { return isEnable; }
    bool isPaused() const { return isPause; }
    // When the current visit began, in milliseconds since 1970-01-01 UTC.
    int64_t visitBegan() const { return beginTime; }
    // Seconds from now until the reminder: a day after the visit began, less Delay.
    int FirstDayInterval() const;
    // The reminder's text for the record as it stands.
    static std::string ReminderText(int dailyLoginCount, const class GameData& record);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    void SetNotification();
    void SendLocalNotification(int triggerInSeconds, const std::string& title, const std::string& message, int id);
    void CancelAllNotifications();

    int64_t beginTime = 0;
    bool isEnable = false;
    bool isPause = false;
};

}  // namespace zelvint
