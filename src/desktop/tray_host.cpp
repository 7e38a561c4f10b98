/*
 * Keeps a yes or no on whether a tray host is registered, asked of the watcher over D-Bus. A
 * blocking call in the constructor gives the first answer; after that, signals from the watcher's
 * path and its name appearing start an async read, whose callback stores the result. The name
 * vanishing clears the answer at once.
 */
#include "desktop/tray_host.h"

namespace brindo {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

// The result is a floating reference that the D-Bus call consumes, so every call needs a fresh
// one.
GVariant* host_flag_request() {
  return g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered");
}

// The watcher's answer to host_flag_request; takes the reply.
bool host_flag(GVariant* reply) {
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The type is checked first, since g_variant_get_boolean may only be used on a boolean; any
  // other type counts as no host.
  const bool registered =
      g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return registered;
}

}  // namespace

TrayHostWatch::TrayHostWatch(GDBusConnection* bus) {
  if (bus == nullptr) return;
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  cancel_ = g_cancellable_new();
  // The first answer at once, so that a close right after the start already knows it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      host_flag_request(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr,
      nullptr);
  // No reply, be it an error or the two second timeout, leaves both flags false until a callback
  // changes them.
  if (reply != nullptr) {
    watcher_ = true;
    present_ = host_flag(reply);
  }
  // Hosts registering and leaving, and the property changing, all lead to a fresh look.
  host_signals_ = g_dbus_connection_signal_subscribe(
      bus_, nullptr, nullptr, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char* interface, const char* signal,
          GVariant*, gpointer self) {
        // The subscription filters by path alone. PropertiesChanged arrives on the standard
        // properties interface, not on the watcher's own, hence the second test.
        if (g_strcmp0(interface, kWatcherInterface) == 0 ||
            g_strcmp0(signal, "PropertiesChanged") == 0) {
          static_cast<TrayHostWatch*>(self)->read_host_flag();
        }
      },
      this, nullptr);
  name_watch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, gpointer self) {
        auto* watch = static_cast<TrayHostWatch*>(self);
        watch->watcher_ = true;
        watch->read_host_flag();
      },
      +[](GDBusConnection*, const char*, gpointer self) {
        auto* watch = static_cast<TrayHostWatch*>(self);
        watch->watcher_ = false;
        watch->present_ = false;
      },
      this, nullptr);
}

TrayHostWatch::~TrayHostWatch() {
  if (bus_ == nullptr) return;
  // The callbacks hold a bare pointer to this object. A read still pending ends as cancelled, and
  // its callback then returns without touching the pointer.
  g_cancellable_cancel(cancel_);
  g_bus_unwatch_name(name_watch_);
  g_dbus_connection_signal_unsubscribe(bus_, host_signals_);
  g_object_unref(cancel_);
  g_object_unref(bus_);
}

void TrayHostWatch::read_host_flag() {
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      host_flag_request(), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancel_,
      +[](GObject* bus, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply == nullptr) {
          // Cancelled: the watch is gone. Otherwise the watcher left or cannot say.
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            static_cast<TrayHostWatch*>(self)->present_ = false;
          }
          g_error_free(error);
          return;
        }
        auto* watch = static_cast<TrayHostWatch*>(self);
        // watcher_ is tested too, so that a reply handled after the name vanished cannot set the
        // answer back to true.
        watch->present_ = host_flag(reply) && watch->watcher_;
      },
      this);
}

}  // namespace brindo
