// SessionBusName: the application's name on the session bus, held from before the toolkit starts.
#pragma once

#include <gio/gio.h>

#include <memory>

namespace quillfen::gtk {

// The application's name on the session bus, claimed before the toolkit starts: while it is
// held, no other launcher of this user session can start an emulator, and GTK's own registration
// later finds the name already this process's (on the same shared connection, which this keeps
// open). Main thread only.
class SessionBusName {
 public:
  // Claims `name` when a session bus is known (an address in DBUS_SESSION_BUS_ADDRESS or the
  // bus socket in XDG_RUNTIME_DIR; never D-Bus's auto-launch, which takes seconds where it cannot
  // work) and nobody owns it yet; absent otherwise.
  static std::unique_ptr<SessionBusName> claim(const char* name);

  explicit SessionBusName(GDBusConnection* connection) : connection_(connection) {}
  SessionBusName(const SessionBusName&) = delete;
  SessionBusName& operator=(const SessionBusName&) = delete;
  ~SessionBusName();

 private:
  GDBusConnection* connection_;
};

}  // namespace quillfen::gtk
