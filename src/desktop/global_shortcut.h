#pragma once
// The global shortcut. Where the session's xdg-desktop-portal offers the GlobalShortcuts
// interface (Wayland desktops), the shortcut is bound through a portal session; otherwise it is
// grabbed on the X11 display with keybinder. Presses (and, through the portal, releases) reach
// `on_shortcut` on the main thread. A Wayland session without the portal's interface (GNOME
// as Debian sets it up) gets a custom shortcut among GNOME's own that runs a command
// (gnome_shortcut.h); its presses arrive as that command's start. Main thread only.

#include <gio/gio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// The shortcut as its modifier words (for Ctrl, Alt, Shift and Super, in this order, each
// written when held) followed by `key`.
std::string shortcut_text(const Shortcut& shortcut, const std::array<const char*, 4>& modifiers,
                          std::string_view key);
// "<Ctrl><Alt>space": keybinder's and GTK's accelerator form.
std::string accelerator_text(const Shortcut& shortcut);
// "CTRL+ALT+space": the portal's preferred-trigger form.
std::string portal_trigger_text(const Shortcut& shortcut);

class GlobalShortcuts {
 public:
  using Handler = std::function<void(const Shortcut&, bool pressed, std::uint32_t event_time)>;
  // `gnome_marker`: the file that remembers that GNOME's custom shortcut was added once
  // (bind_gnome_shortcut).
  GlobalShortcuts(Handler on_shortcut, std::filesystem::path gnome_marker)
      : on_shortcut_(std::move(on_shortcut)), gnome_marker_(std::move(gnome_marker)) {}
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // `name` and `command_line` (shell-quoted) make the desktop's own shortcut where it runs
  // commands. Fails when the desktop offers none of the ways, or another program or shortcut
  // holds the combination. The portal answers later: a refusal from it is one line on standard
  // error.
  [[nodiscard]] Status add(const Shortcut& shortcut, const std::string& name,
                           const std::string& command_line);

  // Internal callbacks.
  void portal_response(const std::string& step, guint32 response, GVariant* results);
  void portal_signal(const char* signal, GVariant* parameters);
  void keybinder_fired(const char* keystring);

 private:
  [[nodiscard]] Status add_through_portal(const Shortcut& shortcut);
  void bind_portal_shortcuts();
  std::string request_path(const std::string& token) const;
  void subscribe_response(const std::string& token, const std::string& step);

  Handler on_shortcut_;
  std::filesystem::path gnome_marker_;
  std::vector<Shortcut> shortcuts_;
  GDBusConnection* bus_ = nullptr;
  std::string session_;
  std::vector<guint> subscriptions_;
  int token_serial_ = 0;
  bool keybinder_ready_ = false;
};

}  // namespace brindo
