/*
 * Fills the DesktopGio table of function pointers from the GIO library, giving the loader one
 * callback that binds the functions and one that logs a failure. The caller gets the table, or
 * null with the reason in `why`.
 */
#include "services/desktop_gio.h"

#include "engine/io/log.h"
#include "engine/io/shared_library.h"

namespace zelvint {

const DesktopGio* LoadDesktopGio(std::string& why) {
    using engine::SharedLibrary;
    return SharedLibrary::LoadApi<DesktopGio>(
        "libgio-2.0.so.0",
        [](void* lib, DesktopGio& g, std::string& error) {
            // The && chain stops at the first function that fails to bind, so this reports success
            // only for a complete table.
            return SharedLibrary::Bind(lib, "g_bus_get_sync", g.busGetSync, error) &&
                   SharedLibrary::Bind(lib, "g_dbus_connection_new_for_address_sync", g.connectionNewForAddressSync,
                                       error) &&
                   SharedLibrary::Bind(lib, "g_dbus_connection_call_sync", g.connectionCallSync, error) &&
                   SharedLibrary::Bind(lib, "g_app_info_launch_default_for_uri", g.launchDefaultForUri, error) &&
                   SharedLibrary::Bind(lib, "g_object_unref", g.objectUnref, error);
        },
        [](const std::string& error) {
            engine::Log::Warning("Desktop reminders and the browser are unavailable: " + error +
                                 " (install GIO, Debian's libglib2.0-0)");
        },
        why);
}

}  // namespace zelvint
