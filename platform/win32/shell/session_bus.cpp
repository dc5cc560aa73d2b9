// platform/win32/shell/session_bus.cpp
//
// Finding and joining the session bus; see internal/session_bus.h.
#include "platform/win32/shell/internal/session_bus.h"

#include "platform/win32/shell/internal/shell_paths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace glimmora::shell {

// Finds where the session bus listens and opens a connection to it. An address in the environment
// wins; otherwise a socket named bus in an absolute runtime folder is turned into one. An empty
// address means no bus was found, and connecting then gives null, as a failed attempt does.
std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return {};
    std::string socket = JoinPath(runtime, "bus");
    struct stat st { };
    if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    // Characters such as a comma or semicolon have a meaning in D-Bus addresses, so the path is
    // escaped first.
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
}

GDBusConnection* ConnectSessionBus()
{
    const std::string address = SessionBusAddress();
    if (address.empty())
        return nullptr;
    GError* error = nullptr;
    // Opens a private connection, not GLib's shared one; the caller owns the reference.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
            | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

} // namespace glimmora::shell
