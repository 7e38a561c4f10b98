#pragma once
// Whether a tray host shows StatusNotifierItem icons: the session bus has an owner of
// org.kde.StatusNotifierWatcher and that watcher says a host registered with it. Stock GNOME
// has neither; KDE, Xfce and GNOME with the AppIndicator extension have both. The answer
// follows the watcher coming and going and hosts registering and leaving. Main thread only.

#include <gio/gio.h>

namespace brindo {

class TrayHostWatch {
 public:
  // `bus` may be null (no session bus): then no host is ever present.
  explicit TrayHostWatch(GDBusConnection* bus);
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  bool present() const { return present_; }

 private:
  void read_host_flag();

  GDBusConnection* bus_ = nullptr;
  GCancellable* cancel_ = nullptr;
  guint name_watch_ = 0;
  guint host_signals_ = 0;
  bool watcher_ = false;
  bool present_ = false;
};

}  // namespace brindo
