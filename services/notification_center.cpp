/*
 * Keeps notification channels and pending reminders in memory, mirrors them to a JSON file and
 * passes each reminder to a presenter, or to the log, once its time has come. The file is read
 * lazily: the calls that use the lists go through Load first, and a change to either list rewrites
 * the whole file. Update and DeliverMissed both hand the service clock's time to ShowDue, which
 * takes the due reminders off the list and saves before it shows them. At start DeliverMissed has
 * to come before CancelAllNotifications, which would otherwise discard the missed reminders
 * unseen.
 */
#include "services/notification_center.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/io/data_files.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "services/service_clock.h"

namespace zelvint {

namespace {

// A few reminders and channels take a few kilobytes; anything past this is not a file of ours.
constexpr size_t kMaxFileBytes = 1 << 20;

// One slot shared by Current and SetCurrent, returned by reference so that both can replace its
// content. It stays null until a center is installed or first asked for.
std::shared_ptr<NotificationCenter>& Installed() {
    static std::shared_ptr<NotificationCenter> center;
    return center;
}

// These names are part of the file format: after a renaming, channels saved under the old name
// would be dropped on reading. The last return covers values outside the enum.
const char* ImportanceName(NotificationImportance i) {
    switch (i) {
        case NotificationImportance::None: return "None";
        case NotificationImportance::Min: return "Min";
        case NotificationImportance::Low: return "Low";
        case NotificationImportance::Default: return "Default";
        case NotificationImportance::High: return "High";
    }
    return "Default";
}

// Searches through ImportanceName so that both directions share one spelling. A new importance
// must be added to this list too, or it can be written but not read back.
std::optional<NotificationImportance> ImportanceFromName(const std::string& s) {
    for (auto i : {NotificationImportance::None, NotificationImportance::Min, NotificationImportance::Low,
                   NotificationImportance::Default, NotificationImportance::High})
        if (s == ImportanceName(i)) return i;
    return std::nullopt;
}

// "2026-12-25 09:59:55 UTC", for the log.
std::string UtcText(int64_t ms) {
    // Rounds down, where plain division would round toward zero: -1 ms becomes second -1 (23:59:59
    // on 31 December 1969), and -1000 ms, having no remainder, also stays at -1.
    const time_t seconds = static_cast<time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

}  // namespace

// In a headless run the presenter stays null, so due reminders end up in the log. Do not hold the
// reference across SetCurrent, which may destroy the center behind it.
NotificationCenter& NotificationCenter::Current() {
    auto& c = Installed();
    if (!c) {
        std::shared_ptr<NotificationPresenter> presenter;
        if (engine::Application::platform() != engine::RuntimePlatform::Headless)
            presenter = SystemNotificationPresenter();
        c = std::make_shared<DesktopNotificationCenter>(
            engine::Application::persistentDataPath() + "/notifications.json", std::move(presenter));
    }
    return *c;
}

void NotificationCenter::SetCurrent(std::shared_ptr<NotificationCenter> center) { Installed() = std::move(center); }

// ---- Desktop center --------------------------------------------------------------------------

DesktopNotificationCenter::DesktopNotificationCenter(std::string path, std::shared_ptr<NotificationPresenter> presenter)
    : path_(std::move(path)), presenter_(std::move(presenter)) {}

// The ordered JSON type keeps the keys in the order written here. The fireTimeUtc entry is for
// human readers: FromJson takes only fireTime, so editing the text form changes nothing.
std::string DesktopNotificationCenter::ToJson(const std::vector<NotificationChannel>& channels,
                                              const std::vector<Scheduled>& scheduled) {
    nlohmann::ordered_json root;
    root["channels"] = nlohmann::ordered_json::array();
    for (const auto& c : channels)
        root["channels"].push_back({{"id", c.id},
                                    {"name", c.name},
                                    {"importance", ImportanceName(c.importance)},
                                    {"description", c.description}});
    root["scheduled"] = nlohmann::ordered_json::array();
    for (const auto& s : scheduled)
        root["scheduled"].push_back({{"channel", s.channelId},
                                     {"title", s.notification.title},
                                     {"text", s.notification.text},
                                     {"smallIcon", s.notification.smallIcon},
                                     {"largeIcon", s.notification.largeIcon},
                                     {"fireTime", s.notification.fireTime},
                                     {"fireTimeUtc", UtcText(s.notification.fireTime)}});
    // The replace handler swaps invalid UTF-8 in a title or text for the replacement character;
    // the default handler would throw and the save would be lost.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::optional<DesktopNotificationCenter::Contents> DesktopNotificationCenter::FromJson(const std::string& text) {
    // The false turns parse exceptions off, so malformed text comes back as a discarded value. An
    // empty object passes the next test and counts as a valid file without entries.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    auto str = [](const nlohmann::json& o, const char* key) -> std::optional<std::string> {
        auto it = o.find(key);
        if (it == o.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    Contents out;
    if (auto it = root.find("channels"); it != root.end() && it->is_array()) {
        for (const auto& c : *it) {
            if (!c.is_object()) continue;
            auto id = str(c, "id"), name = str(c, "name"), importance = str(c, "importance"),
                 desc = str(c, "description");
            auto level = importance ? ImportanceFromName(*importance) : std::nullopt;
            // The id must be non-empty and the importance a known name, but the name and
            // description may be empty strings.
            if (!id || id->empty() || !name || !desc || !level) continue;
            out.channels.push_back({*id, *name, *level, *desc});
        }
    }
    if (auto it = root.find("scheduled"); it != root.end() && it->is_array()) {
        for (const auto& s : *it) {
            if (!s.is_object()) continue;
            auto channel = str(s, "channel"), title = str(s, "title"), body = str(s, "text"),
                 small = str(s, "smallIcon"), large = str(s, "largeIcon");
            auto fire = s.find("fireTime");
            // The time must be written as an integer: 5000 is accepted, 5000.0 drops the entry.
            // The channel is not compared with the list above; ShowDue copes with an unknown one.
            if (!channel || !title || !body || !small || !large || fire == s.end() || !fire->is_number_integer())
                continue;
            // The braces fill the fields in declaration order. Four of them are strings, so
            // reordering the struct would mix them up without a compile error.
            out.scheduled.push_back({*channel, {*title, *body, *small, *large, fire->get<int64_t>()}});
        }
    }
    return out;
}

void DesktopNotificationCenter::Load() {
    if (loaded_) return;
    // Set before the read, so an absent or damaged file is tried once per center and not again on
    // every frame.
    loaded_ = true;
    // Bounded before a byte is read: a huge file costs nothing, and a FIFO does not hold the start.
    const engine::BoundedRead read = engine::ReadBoundedFile(path_, kMaxFileBytes);
    // No file is the normal first run and passes silently. A result other than Absent or Read
    // leaves contents empty and takes the same path as text that does not parse.
    if (read.result == engine::BoundedRead::Result::Absent) return;
    std::optional<Contents> contents;
    if (read.result == engine::BoundedRead::Result::Read) contents = FromJson(read.bytes);
    if (!contents) {
        // Kept for a look, never read again; the reminders start empty.
        const std::string aside = path_ + ".damaged";
        std::error_code ec;
        std::filesystem::rename(path_, aside, ec);
        engine::Log::Warning("Reminders: " + path_ + " could not be read; moved to " + aside + " and started empty");
        return;
    }
    channels_ = std::move(contents->channels);
    scheduled_ = std::move(contents->scheduled);
}

// A failed write is only logged and the lists in memory stay as they are. Since both are written
// in full each time, the next successful write catches up.
void DesktopNotificationCenter::Write(bool sync) {
    if (!engine::WriteFileAtomically(path_, ToJson(channels_, scheduled_), sync))
        engine::Log::Warning("Reminders: cannot write " + path_);
}

// The pointer leads into channels_, so registering another channel can invalidate it.
const NotificationChannel* DesktopNotificationCenter::FindChannel(const std::string& id) const {
    for (const auto& c : channels_)
        if (c.id == id) return &c;
    return nullptr;
}

const std::vector<NotificationChannel>& DesktopNotificationCenter::channels() {
    Load();
    return channels_;
}

const std::vector<DesktopNotificationCenter::Scheduled>& DesktopNotificationCenter::scheduled() {
    Load();
    return scheduled_;
}

void DesktopNotificationCenter::RegisterChannel(const NotificationChannel& channel) {
    Load();
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
    if (it != channels_.end()) {
        // An identical channel costs no write. A changed one is replaced in place, which keeps ids
        // unique among registered channels.
        if (*it == channel) return;
        *it = channel;
    } else {
        channels_.push_back(channel);
    }
    // The game registers its channel at every start (a new player's first frames wait for this
    // write), so a channel a crash loses comes back with the next start: no wait for the disk.
    // The write is still atomic.
    Write(false);
}

void DesktopNotificationCenter::SendNotification(const LocalNotification& notification, const std::string& channelId) {
    Load();
    // As on a phone, a notification on a channel nobody registered goes nowhere.
    if (!FindChannel(channelId)) {
        engine::Log::Warning("Reminders: no channel " + channelId + "; the reminder is dropped");
        return;
    }
    // Repeats are not merged: sending the same reminder twice shows it twice. This write waits for
    // the disk, unlike the channel's.
    scheduled_.push_back({channelId, notification});
    Write();
    engine::Log::Info("Reminders: \"" + notification.title + "\" scheduled for " + UtcText(notification.fireTime));
}

void DesktopNotificationCenter::CancelAllNotifications() {
    Load();
    // Done before the empty check because a shown reminder has already left scheduled_, and its
    // notification must come down even when nothing is pending.
    if (presenter_) presenter_->CloseAll();
    if (scheduled_.empty()) return;
    scheduled_.clear();
    Write();
}

void DesktopNotificationCenter::Update() {
    // Nothing to read until something was scheduled in this run or a file exists.
    if (loaded_ && scheduled_.empty()) return;
    // Also reached while nothing is loaded, so the first frame reads the file. After that, frames
    // with an empty list stop at the check above.
    ShowDue(ServiceClock::Current().UtcNowMilliseconds());
}

void DesktopNotificationCenter::DeliverMissed() {
    ShowDue(ServiceClock::Current().UtcNowMilliseconds());
    // The game cancels its reminders right after this; what the player missed stays on screen.
    if (presenter_) presenter_->KeepShown();
}

void DesktopNotificationCenter::ShowDue(int64_t nowUtcMilliseconds) {
    Load();
    std::vector<Scheduled> due;
    // Moves reminders still to come to the front and keeps the order within both groups. With now
    // at 7000, times 9000, 4000, 7000 leave 9000 scheduled and make 4000 and 7000 due; a time
    // equal to now counts as due.
    auto split = std::stable_partition(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) {
        return s.notification.fireTime > nowUtcMilliseconds;
    });
    // Copied out before the erase, which would destroy them. The return below keeps frames with
    // nothing due from writing the file.
    due.assign(split, scheduled_.end());
    if (due.empty()) return;
    scheduled_.erase(split, scheduled_.end());
    // Saved before anything is shown: a crash during the loop may lose a reminder, but a saved
    // removal cannot show it again at the next start.
    Write();
    for (const auto& s : due) {
        const NotificationChannel* channel = FindChannel(s.channelId);
        // A reminder read from the file may name a channel that was dropped or never listed. It is
        // still shown, with the id standing in as the channel's name.
        const NotificationChannel fallback{s.channelId, s.channelId, NotificationImportance::Default, ""};
        // The log line is the fallback both for a missing presenter and for a Show that returns
        // false, and the loop then goes on to the next reminder.
        if (presenter_ && presenter_->Show(channel ? *channel : fallback, s.notification)) continue;
        engine::Log::Info("Reminder: " + s.notification.title + " - " + s.notification.text);
    }
}

}  // namespace zelvint
