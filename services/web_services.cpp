// The page's side of the host bridge and the reminders (the browser build only).
#include "services/web_services.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <filesystem>

#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "services/notification_center.h"

// The script's side (app/web/library_zelvint.js).
extern "C" {
int zelvint_page_open(const char* url);
int zelvint_page_share(const char* message, const char* url, const char* image, int imageBytes, const char* imageName);
int zelvint_page_notify(const char* title, const char* text);
}

namespace zelvint {
namespace {

// Reminders through the browser's Notification API, only where the player has already allowed
// them for this page: the game never asks (a question at start is refused by most players and
// by browsers). Otherwise the reminder stays in the log, as on a desktop without a notification
// service.
class WebNotificationPresenter final : public NotificationPresenter {
public:
    bool Show(const NotificationChannel&, const LocalNotification& notification) override {
        if (zelvint_page_notify(notification.title.c_str(), notification.text.c_str())) return true;
        engine::Log::Info("Reminders: notifications are not allowed for this page; the reminder \"" +
                          notification.title + "\" is only logged");
        return false;
    }
};

}  // namespace

std::shared_ptr<NotificationPresenter> SystemNotificationPresenter() {
    return std::make_shared<WebNotificationPresenter>();
}

bool PageOpen(const std::string& url) { return zelvint_page_open(url.c_str()) != 0; }

bool PageShare(const std::string& message, const std::string& url, const std::string& imagePath) {
    std::string picture;
    if (!imagePath.empty()) {
        if (auto bytes = engine::ReadFileBytes(imagePath))
            picture = std::move(*bytes);
        else
            engine::Log::Warning("Share: the picture " + imagePath + " cannot be read");
    }
    const std::string name = imagePath.empty() ? "zelvint.png" : std::filesystem::path(imagePath).filename().string();
    return zelvint_page_share(message.c_str(), url.c_str(), picture.data(), static_cast<int>(picture.size()),
                              name.c_str()) != 0;
}

void PageVibrate(int64_t milliseconds) {
    emscripten_vibrate(static_cast<int>(std::clamp<int64_t>(milliseconds, 1, 5000)));
}

}  // namespace zelvint
