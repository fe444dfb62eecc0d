// The platform's local notifications: channels, notifications scheduled for a moment, cancel all.
//
// The desktop implementation keeps the channels and the scheduled reminders in
// notifications.json in the data folder (rewritten atomically on every change; a damaged file is
// moved aside and the reminders start empty), and shows a reminder once it is due, while the game
// runs (a game in the background still runs its frames): through the desktop's notification
// service when there is one, otherwise as a line in the log. Headless runs only log. A reminder
// that came due while the game was closed is shown at the next start (DeliverMissed), where a
// phone would have shown it on time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelvint {

enum class NotificationImportance { None = 0, Min = 1, Low = 2, Default = 3, High = 4 };

struct NotificationChannel {
    std::string id;
    std::string name;
    NotificationImportance importance = NotificationImportance::Default;
    std::string description;
    bool operator==(const NotificationChannel&) const = default;
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    int64_t fireTime = 0;  // milliseconds since 1970-01-01 UTC
    bool operator==(const LocalNotification&) const = default;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    virtual void SendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
    // Scheduled and shown alike.
    virtual void CancelAllNotifications() = 0;
    // The package's turn, once a frame: shows what has come due.
    virtual void Update() {}
    // At start, before the game cancels its reminders: shows, once, those that came due while
    // the game was not running, and leaves them up. A phone's platform showed them on time.
    virtual void DeliverMissed() {}

    // The center in use: the desktop's unless one was installed.
    static NotificationCenter& Current();
    // Installs a center (tests); null goes back to the desktop's.
    static void SetCurrent(std::shared_ptr<NotificationCenter> center);
};

// Shows one notification now; false when it could not.
class NotificationPresenter {
public:
    virtual ~NotificationPresenter() = default;
    virtual bool Show(const NotificationChannel& channel, const LocalNotification& notification) = 0;
    // Takes down what this presenter has shown.
    virtual void CloseAll() {}
    // What was shown so far stays up: a later CloseAll leaves it.
    virtual void KeepShown() {}
};

// The freedesktop notification service on the session bus (org.freedesktop.Notifications), asked
// over D-Bus directly: no program is started and no text goes through a shell. `busAddress`
// empty means the session bus of the environment.
class FreedesktopNotificationPresenter final : public NotificationPresenter {
public:
    explicit FreedesktopNotificationPresenter(std::string busAddress = "") : busAddress_(std::move(busAddress)) {}
    bool Show(const NotificationChannel& channel, const LocalNotification& notification) override;
    void CloseAll() override;
    void KeepShown() override { shownIds_.clear(); }

private:
    std::string busAddress_;
    // The ids the service gave what we showed, so a cancel can close them.
    std::vector<uint32_t> shownIds_;
};

// What shows a reminder on this system: the freedesktop service on the desktop, the browser's
// notifications on the page (services/web_services.cpp).
std::shared_ptr<NotificationPresenter> SystemNotificationPresenter();

class DesktopNotificationCenter final : public NotificationCenter {
public:
    struct Scheduled {
        std::string channelId;
        LocalNotification notification;
        bool operator==(const Scheduled&) const = default;
    };

    // `presenter` null: reminders are only logged.
    DesktopNotificationCenter(std::string path, std::shared_ptr<NotificationPresenter> presenter);

    void RegisterChannel(const NotificationChannel& channel) override;
    void SendNotification(const LocalNotification& notification, const std::string& channelId) override;
    void CancelAllNotifications() override;
    void Update() override;
    void DeliverMissed() override;
    // Shows everything due at `nowUtcMilliseconds` and forgets it.
    void ShowDue(int64_t nowUtcMilliseconds);

    const std::vector<NotificationChannel>& channels();
    const std::vector<Scheduled>& scheduled();

    // The file's text for these channels and reminders, and back; nothing when the text is not a
    // reminder file (entries of a wrong form are dropped one by one).
    static std::string ToJson(const std::vector<NotificationChannel>& channels,
                              const std::vector<Scheduled>& scheduled);
    struct Contents {
        std::vector<NotificationChannel> channels;
        std::vector<Scheduled> scheduled;
    };
    static std::optional<Contents> FromJson(const std::string& text);

private:
    void Load();
    void Write(bool sync = true);  // sync: wait until the file is on the disk
    const NotificationChannel* FindChannel(const std::string& id) const;

    std::string path_;
    std::shared_ptr<NotificationPresenter> presenter_;
    bool loaded_ = false;
    std::vector<NotificationChannel> channels_;
    std::vector<Scheduled> scheduled_;
};

}  // namespace zelvint
