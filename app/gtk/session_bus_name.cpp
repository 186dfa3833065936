/*
 * Checks that a session bus address or socket is there, then asks the bus for the name in one
 * blocking call; the object returned owns a reference to GLib's shared connection until it is
 * destroyed.
 */
#include "app/gtk/session_bus_name.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace quillfen::gtk {

namespace {

// GLib's own order for the session bus's address, less the auto-launch.
bool sessionBusKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
      address != nullptr && address[0] != '\0') {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat found {};
  return runtime != nullptr && runtime[0] != '\0' &&
         ::stat((std::string(runtime) + "/bus").c_str(), &found) == 0 && S_ISSOCK(found.st_mode);
}

// RequestName's flag and answer (the D-Bus specification's values).
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

}  // namespace

std::unique_ptr<SessionBusName> SessionBusName::claim(const char* name) {
  if (!sessionBusKnown()) {
    return nullptr;
  }
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection == nullptr) {
    return nullptr;
  }
  // Takes over the reference from g_bus_get_sync, so each return below releases it, also when the
  // call fails.
  auto held = std::make_unique<SessionBusName>(connection);
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name, kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) {
    return nullptr;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // With kDoNotQueue, a name that another connection owns is refused instead of queued for; any
  // answer but 1 gives null.
  return answer == kPrimaryOwner ? std::move(held) : nullptr;
}

SessionBusName::~SessionBusName() {
  g_object_unref(connection_);
}

}  // namespace quillfen::gtk
