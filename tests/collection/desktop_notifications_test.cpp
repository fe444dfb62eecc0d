// The desktop notification service, reached over D-Bus: a private bus for the test, with a stand-in
// for the service that records what it is asked.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/log.h"
#include "engine/io/shared_library.h"
#include "services/notification_center.h"

// POSIX leaves it to the program to declare this. The daemon is started with the environment of
// the test process.
extern char** environ;

namespace zelvint {
namespace {

// A bus daemon of our own, gone with the test.
class PrivateBus {
public:
    // Starts the daemon with its standard output tied to a pipe and reads the bus address from
    // there. Whatever fails on the way, the address stays empty, and the tests take that as the
    // sign to skip.
    PrivateBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the write end becomes descriptor 1, the one --print-address=1 names.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // posix_spawnp wants pointers to writable chars, so the arguments live in strings that
        // last until the call is done.
        std::string config = "--session", print = "--print-address=1", nofork = "--nofork";
        std::string program = "dbus-daemon";
        char* argv[] = {program.data(), config.data(), print.data(), nofork.data(), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its copy of the write end. While it is open the pipe has no
        // end of file, and the read below would block forever if the daemon quit without printing.
        close(out[1]);
        // The daemon prints its address and a newline once it listens.
        char c;
        // Ends at the newline, at end of file, on a read error or after 4096 bytes, whichever
        // comes first.
        for (int i = 0; pid_ != 0 && i < 4096 && read(out[0], &c, 1) == 1 && c != '\n'; ++i) address_ += c;
        close(out[0]);
    }
    ~PrivateBus() {
        // A pid of 0 means no daemon was started. It must not reach kill, where 0 stands for the
        // whole process group of the test. The wait afterwards collects the child, so no zombie is
        // left behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// Owns org.freedesktop.Notifications on the bus and answers Notify with growing ids.
class FakeNotificationService {
public:
    // The thread is started in the body, when all members are already constructed, and takes its
    // own copy of the address. The constructor then waits until the service is ready or has
    // failed, for at most 400 times 5 ms, about two seconds.
    explicit FakeNotificationService(const std::string& address) {
        thread_ = std::thread([this, address] { Run(address); });
        for (int i = 0; i < 400 && !ready_ && !failed_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread uses the members of this object, so it has to be joined before they are
    // destroyed.
    ~FakeNotificationService() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool ready() const { return ready_; }
    // Returns a copy made under the lock, since the service thread may be adding to the list at
    // the same time.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // GIO checks incoming calls against this description, so the argument types have to match the
    // format strings used in OnCall.
    static constexpr const char* kXml = R"(<node><interface name="org.freedesktop.Notifications">
        <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
          <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
          <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
        <method name="CloseNotification"><arg type="u" direction="in"/></method></interface></node>)";

    // Runs on the service thread. Each call becomes one line of text, which lets a test compare
    // the whole conversation as a list of strings.
    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
        auto* me = static_cast<FakeNotificationService*>(self);
        std::string call = method;
        if (call == "Notify") {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces;
            GVariant *actions, *hints;
            gint32 timeout;
            // The &s strings are borrowed from params and must not be freed. The two @ values come
            // with a reference of their own, which is why they are released further down.
            g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                          &timeout);
            // Stays 0 when the hint is absent or is not a byte, so the urgency of 1 the test
            // expects can only come from the caller.
            guchar urgency = 0;
            g_variant_lookup(hints, "urgency", "y", &urgency);
            call += std::string(" ") + app + " | " + icon + " | " + summary + " | " + body + " | urgency " +
                    std::to_string(urgency);
            g_variant_unref(actions);
            g_variant_unref(hints);
        } else {
            guint32 id = 0;
            g_variant_get(params, "(u)", &id);
            call += " " + std::to_string(id);
        }
        // Recorded before the answer goes back, so a caller that has its answer finds the call here.
        {
            std::lock_guard lock(me->mutex_);
            me->calls_.push_back(call);
        }
        // By now the arguments have been appended, so the method is recognised by its prefix.
        // Notify has to be answered with an id; the count is raised first, so the first id is 1.
        // CloseNotification gets an empty answer.
        if (call.rfind("Notify", 0) == 0)
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++me->nextId_));
        else
            g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void Run(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // Has to happen before the object is registered: GIO delivers method calls to the context
        // that is the thread's default at that moment, and the loop below is what runs it.
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        guint object = 0;
        if (bus && node) {
            static const GDBusInterfaceVTable vtable = {&OnCall, nullptr, nullptr, {nullptr}};
            object = g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
            // The name is requested after the object is in place, so whoever finds the name also
            // finds something there to call.
            GVariant* reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (reply) {
                g_variant_unref(reply);
                ready_ = true;
            }
        }
        // Ends the wait in the constructor at once instead of letting it run out.
        if (!ready_) failed_ = true;
        // Polls without blocking and sleeps 2 ms when there was nothing to do. A blocking
        // iteration would not notice stop_ until the next message came in.
        while (!stop_)
            g_main_context_iteration(context, FALSE) ||
                (std::this_thread::sleep_for(std::chrono::milliseconds(2)), true);
        if (object) g_dbus_connection_unregister_object(bus, object);
        if (node) g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    std::thread thread_;
    std::atomic<bool> ready_{false}, failed_{false}, stop_{false};
    std::mutex mutex_;
    std::vector<std::string> calls_;
    // Touched on the service thread alone, so it needs no lock.
    guint32 nextId_ = 0;
};

const NotificationChannel kChannel{"tavlo-zelvint-notification", "TAVLO Zelvint Channel", NotificationImportance::High,
                                   "d"};
// The text holds an ampersand, markup and a shell substitution. Any escaping or expansion on the
// way to the service would change the recorded line.
const LocalNotification kReminder{"Your mushroom misses you!", "Play today & get the <b>Chanterelle</b>! $(rm -rf ~)",
                                  "icon_small", "icon_large", 0};

TEST(DesktopNotificationsTest, ADueReminderIsShownByTheServiceOnTheBusAndClosedOnCancel) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/bootstrap installs it)";
    FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.ready());

    FreedesktopNotificationPresenter presenter(bus.address());
    // The service answers this with id 1, and CloseAll has to send the same id back, so the
    // presenter must have kept it. The recorded line also shows that the large icon is the one
    // sent.
    ASSERT_TRUE(presenter.Show(kChannel, kReminder));
    presenter.CloseAll();
    // The text reaches the service exactly as written: no shell, no quoting, nothing run.
    EXPECT_EQ(service.calls(),
              (std::vector<std::string>{"Notify Zelvint | icon_large | Your mushroom misses you! | "
                                        "Play today & get the <b>Chanterelle</b>! $(rm -rf ~) | urgency 1",
                                        "CloseNotification 1"}));
}

TEST(DesktopNotificationsTest, WithoutAServiceOnTheBusTheReminderIsNotShown) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/bootstrap installs it)";
    // Two ways to have no service: a working bus on which nobody owns the name, and an address
    // where no bus listens. Show answers false to both.
    FreedesktopNotificationPresenter presenter(bus.address());
    EXPECT_FALSE(presenter.Show(kChannel, kReminder));
    FreedesktopNotificationPresenter nowhere("unix:path=/nonexistent/zelvint-bus");
    EXPECT_FALSE(nowhere.Show(kChannel, kReminder));
}

// GIO is opened when a reminder is first shown; without it the reminder is not shown, and the
// reason is in the log, with the service there and waiting.
TEST(DesktopNotificationsTest, WithoutGioTheReminderIsNotShownAndTheLogSaysWhy) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/bootstrap installs it)";
    FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.ready());
    // Redirects the library name to one that does not exist, so loading GIO fails when Show first
    // needs it. The fake service links GIO itself and keeps running.
    engine::SharedLibrary::SetSubstitute("libgio-2.0.so.0", "libzelvint-absent-gio.so.0");
    FreedesktopNotificationPresenter presenter(bus.address());
    bool shown = true;
    bool said = false;
    {
        engine::ScopedLogCapture log;
        shown = presenter.Show(kChannel, kReminder);
        // Compares the start of the line, up to the name of the library; the loader's own reason
        // after it differs between systems.
        for (const auto& l : log.lines())
            said =
                said ||
                l.text.rfind("Reminders: no desktop notification service (libzelvint-absent-gio.so.0 cannot be loaded",
                             0) == 0;
    }
    // The substitution is set through a static call and does not end with the presenter, so it has
    // to be taken back here.
    engine::SharedLibrary::SetSubstitute("libgio-2.0.so.0", "");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(said);
    EXPECT_TRUE(service.calls().empty());
    // The same presenter is used again, so a failed load must not be remembered as final.
    EXPECT_TRUE(presenter.Show(kChannel, kReminder)) << "GIO found again, the reminder goes out";
}

}  // namespace
}  // namespace zelvint
