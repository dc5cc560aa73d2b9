// platform/win32/shell/internal/session_bus.h
//
// The desktop session's message bus, for the shell layer's questions to the desktop (the
// file manager, the running settings daemon). A program that runs outside a desktop session
// has no bus, and none is started for it: GDBus would otherwise autolaunch one of its own.
#pragma once

#include <gio/gio.h>

#include <string>

namespace glimmora::shell {

// DBUS_SESSION_BUS_ADDRESS when set, else $XDG_RUNTIME_DIR/bus when that socket exists; ""
// without a session bus.
std::string SessionBusAddress();

// A connection to the session bus (the caller unrefs it), or null without one.
GDBusConnection* ConnectSessionBus();

} // namespace glimmora::shell
