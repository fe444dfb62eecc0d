// The desktop's reminders: the freedesktop notification service, over D-Bus through GIO.
#include "engine/io/log.h"
#include "services/desktop_gio.h"
#include "services/notification_center.h"

namespace zelvint {
namespace {

// Owns the error a GIO call may hand back and frees it on scope exit. GLib wants the error pointer
// null on entry, so each call whose error is wanted needs a fresh holder.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error) g_error_free(error);
    }
    std::string message() const { return error && error->message ? error->message : "unknown error"; }
};

// A connection to the session bus of the environment or to the given address; null when there is
// none (a desktop without a session bus).
GDBusConnection* Connect(const DesktopGio& gio, const std::string& address, std::string& why) {
    GErrorHolder e;
    GDBusConnection* c = nullptr;
    if (address.empty()) {
        // With neither variable set, GIO's own lookup could fall back to launching a bus, so the
        // answer is given before GIO is asked.
        if (!g_getenv("DBUS_SESSION_BUS_ADDRESS") && !g_getenv("XDG_RUNTIME_DIR")) {
            why = "no session bus";
            return nullptr;
        }
        c = gio.busGetSync(G_BUS_TYPE_SESSION, nullptr, &e.error);
    } else {
        // Both flags are needed: the first runs the client side of authentication, the second
        // makes GIO send the Hello a message bus expects before other calls. Either branch yields
        // a reference the caller must release.
        c = gio.connectionNewForAddressSync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &e.error);
    }
    if (!c) why = e.message();
    return c;
}

// Applies to each call separately. The calls are synchronous, so the calling thread waits about
// this long at worst for one reply.
constexpr int kBusTimeoutMs = 2000;

}  // namespace

std::shared_ptr<NotificationPresenter> SystemNotificationPresenter() {
    return std::make_shared<FreedesktopNotificationPresenter>();
}

// ---- Freedesktop notifications ---------------------------------------------------------------

bool FreedesktopNotificationPresenter::Show(const NotificationChannel& channel, const LocalNotification& notification) {
    std::string why;
    const DesktopGio* gio = LoadDesktopGio(why);
    GDBusConnection* bus = gio ? Connect(*gio, busAddress_, why) : nullptr;
    if (!bus) {
        engine::Log::Info("Reminders: no desktop notification service (" + why + ")");
        return false;
    }
    // g_variant_new consumes both builders, so they need no clearing. They are started only after
    // the bus check, which leaves the early return nothing to free.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // High importance asks the desktop to show the reminder even in a quiet mode.
    const guchar urgency = channel.importance == NotificationImportance::High ? 1 : 0;
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(urgency));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("zelvint"));
    // The title and text go as D-Bus strings, never through a program's command line.
    GErrorHolder e;
    // The 0u replaces no earlier notification and the -1 leaves the display time to the service.
    // The "(u)" reply type turns a reply of another shape into an error, so the id can be unpacked
    // without a check.
    GVariant* reply = gio->connectionCallSync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susssasa{sv}i)", "Zelvint", 0u, notification.largeIcon.c_str(), notification.title.c_str(),
                      notification.text.c_str(), &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &e.error);
    gio->objectUnref(bus);
    if (!reply) {
        engine::Log::Info("Reminders: the desktop notification service did not take the reminder (" + e.message() +
                          ")");
        return false;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    shownIds_.push_back(id);
    // Keeps the sixteen newest ids: a seventeenth pushes out the first, and CloseAll then no
    // longer reaches that notification.
    if (shownIds_.size() > 16) shownIds_.erase(shownIds_.begin());
    return true;
}

void FreedesktopNotificationPresenter::CloseAll() {
    if (shownIds_.empty()) return;
    std::string why;
    const DesktopGio* gio = LoadDesktopGio(why);
    GDBusConnection* bus = gio ? Connect(*gio, busAddress_, why) : nullptr;
    // The ids are kept on this path, so a later CloseAll can try again once a bus is available.
    if (!bus) return;
    for (uint32_t id : shownIds_) {
        // Errors are dropped on purpose: the service may refuse an id that is already closed, and
        // the remaining ones must still be tried.
        GVariant* reply =
            gio->connectionCallSync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "CloseNotification", g_variant_new("(u)", id),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }
    shownIds_.clear();
    gio->objectUnref(bus);
}

}  // namespace zelvint
