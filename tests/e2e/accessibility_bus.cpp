/*
 * Lists the applications registered with the desktop's accessibility service, each with its
 * process id and name. The session bus gives the address of a separate accessibility bus, the
 * registry there gives the applications as pairs of bus name and object path, and two further
 * calls per pair fill in the details. Every call blocks. A failure before the list arrives gives
 * an empty vector, which looks the same as no applications, while a failed detail call leaves just
 * that field as it was.
 */
#include "tests/e2e/accessibility_bus.h"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace quillfen::testing {

namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;
struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A method call's reply of `type`; null when the call failed.
Variant call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
             const char* method, GVariant* arguments, const char* type) {
  // The call takes over a floating `arguments`, so callers pass g_variant_new directly and do not
  // release it. A reply of another type than `type` counts as a failure too, so callers can unpack
  // with the matching format unchecked. The timeout is 10000 ms, or ten seconds, for each call.
  return Variant(g_dbus_connection_call_sync(bus, destination, path, interface, method, arguments,
                                             G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, 10000,
                                             nullptr, nullptr));
}

// Where the session's accessibility bus is, as libatspi finds it: the session bus's
// org.a11y.Bus tells.
Connection accessibilityBus() {
  Connection session(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!session) {
    return nullptr;
  }
  const Variant reply = call(session.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                             "GetAddress", nullptr, "(s)");
  if (!reply) {
    return nullptr;
  }
  const char* address = nullptr;
  // "&s" borrows the text from `reply`, which must therefore outlive the connection attempt below.
  g_variant_get(reply.get(), "(&s)", &address);
  // The message-bus flag makes GDBus register with the bus daemon (its Hello call), without which
  // the daemon would not route the calls that follow.
  return Connection(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
}

}  // namespace

std::vector<AccessibleApplication> accessibleApplications() {
  std::vector<AccessibleApplication> applications;
  const Connection bus = accessibilityBus();
  if (!bus) {
    return applications;
  }
  const Variant children =
      call(bus.get(), "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
           "org.a11y.atspi.Accessible", "GetChildren", nullptr, "(a(so))");
  if (!children) {
    return applications;
  }
  GVariantIter* iterator = nullptr;
  g_variant_get(children.get(), "(a(so))", &iterator);
  const char* owner = nullptr;
  const char* path = nullptr;
  // `owner` and `path` point into `children` and are not freed here.
  while (g_variant_iter_loop(iterator, "(&s&o)", &owner, &path)) {
    AccessibleApplication application;
    // What libatspi's process id is: the bus's word on the connection.
    if (const Variant pid =
            call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetConnectionUnixProcessID", g_variant_new("(s)", owner), "(u)")) {
      guint32 value = 0;
      g_variant_get(pid.get(), "(u)", &value);
      application.pid = static_cast<pid_t>(value);
    }
    // What a screen reader reads as the application's name: its Accessible's Name property.
    if (const Variant name =
            call(bus.get(), owner, path, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), "(v)")) {
      GVariant* value = nullptr;
      g_variant_get(name.get(), "(v)", &value);
      // The property arrives wrapped in a variant, so its inner type is unknown until checked.
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        application.name = g_variant_get_string(value, nullptr);
      }
      g_variant_unref(value);
    }
    applications.push_back(std::move(application));
  }
  // The loop releases what it unpacks, but not the iterator that g_variant_get allocated.
  g_variant_iter_free(iterator);
  return applications;
}

}  // namespace quillfen::testing
