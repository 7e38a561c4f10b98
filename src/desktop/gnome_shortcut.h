#pragma once
// The capture shortcut where GNOME keeps its own shortcuts: a desktop without the portal's
// global shortcuts and without X11 key grabs (GNOME on Wayland, as Debian sets it up) still
// runs a command on a key of the user's custom shortcuts, which live in GSettings
// (org.gnome.settings-daemon.plugins.media-keys, key "custom-keybindings", one relocatable
// org.gnome.settings-daemon.plugins.media-keys.custom-keybinding per entry). The user sees the
// entry in GNOME's keyboard settings and may change or remove it there.

#include <gio/gio.h>

#include <filesystem>
#include <string>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// Where the custom shortcuts are read and written: the schemas and the settings backend, each
// the system's default when null (tests give a folder of compiled schemas and a memory or
// keyfile backend).
struct GnomeSettingsPlace {
  GSettingsSchemaSource* schemas = nullptr;
  GSettingsBackend* backend = nullptr;
};

// The path of this program's entry among the custom shortcuts.
inline constexpr const char* kGnomeShortcutPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/brindo-capture/";

// The marker file, in the data folder, that says this program's entry was added once.
inline constexpr const char* kGnomeShortcutMarker = "capture-shortcut-added";

// Makes GNOME run `command` on `shortcut`: adds this program's entry (named `name`) to the
// custom shortcuts once, or, when it is there, brings its name and command up to date and
// leaves its keys as the user may have changed them. Once added, the file `added_marker` is
// written (when not empty), and an entry the user has removed since stays removed: nothing is
// added again while the marker exists. Entries of the list that are no settings path (GSettings
// would refuse them) are passed over and kept as they are. Fails, changing nothing, when
// GNOME's settings schemas are not installed (not a GNOME desktop; the error's kind is
// kNotFound) or when another custom shortcut holds the same keys (the user's own, left alone).
[[nodiscard]] Status bind_gnome_shortcut(const Shortcut& shortcut, const std::string& name,
                                         const std::string& command,
                                         const std::filesystem::path& added_marker,
                                         GnomeSettingsPlace place = {});

}  // namespace brindo
