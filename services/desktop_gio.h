// The desktop's GIO functions the game calls (D-Bus for reminders, the default browser for a
// share page), from a library opened on first use: GIO brings GObject, libmount, SELinux and more
// that a start does not need.
#pragma once

#include <gio/gio.h>

#include <string>

namespace zelvint {

struct DesktopGio {
    decltype(&g_bus_get_sync) busGetSync = nullptr;
    decltype(&g_dbus_connection_new_for_address_sync) connectionNewForAddressSync = nullptr;
    decltype(&g_dbus_connection_call_sync) connectionCallSync = nullptr;
    decltype(&g_app_info_launch_default_for_uri) launchDefaultForUri = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
};

// Null when GIO cannot be loaded, with `why` saying so (logged once per run).
const DesktopGio* LoadDesktopGio(std::string& why);

}  // namespace zelvint
