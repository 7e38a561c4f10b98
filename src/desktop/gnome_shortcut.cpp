#include "desktop/gnome_shortcut.h"

#include "core/settings/owner_only.h"
#include "desktop/global_shortcut.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brindo {
namespace {

constexpr const char* kMediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kCustomSchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kListKey = "custom-keybindings";

// A key's name in one spelling ("Space" and "space" are one key, as GNOME reads them); empty
// for no key.
std::string key_name(std::string_view name) {
  std::string text(name);
  guint key = gdk_keyval_from_name(text.c_str());
  if (key == GDK_KEY_VoidSymbol) {
    for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
    key = gdk_keyval_from_name(text.c_str());
  }
  key = gdk_keyval_to_lower(key);
  const char* canonical = key != 0 && key != GDK_KEY_VoidSymbol ? gdk_keyval_name(key) : nullptr;
  return canonical != nullptr ? canonical : "";
}

// The keys of a binding text as GNOME writes them ("<Control><Alt>space", "<Primary>q");
// nothing for an empty or unreadable one.
std::optional<Shortcut> parse_binding(std::string_view text) {
  Shortcut keys;
  while (!text.empty() && text.front() == '<') {
    const auto close = text.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    std::string mod(text.substr(1, close - 1));
    for (char& c : mod) c = static_cast<char>(g_ascii_tolower(c));
    if (mod == "control" || mod == "ctrl" || mod == "ctl" || mod == "primary") {
      keys.ctrl = true;
    } else if (mod == "alt" || mod == "mod1") {
      keys.alt = true;
    } else if (mod == "shift" || mod == "shft") {
      keys.shift = true;
    } else if (mod == "super") {
      keys.super = true;
    } else {
      return std::nullopt;  // a modifier this program never binds
    }
    text.remove_prefix(close + 1);
  }
  keys.key = key_name(text);
  if (keys.key.empty()) return std::nullopt;
  return keys;
}

Shortcut normalized(Shortcut keys) {
  keys.key = key_name(keys.key);
  return keys;
}

std::string binding_text(const Shortcut& keys) {
  return shortcut_text(keys, {"<Control>", "<Alt>", "<Shift>", "<Super>"}, keys.key);
}

// "Ctrl+Alt+Space", for messages.
std::string label_text(const Shortcut& keys) {
  std::string key = keys.key;
  if (!key.empty()) key[0] = static_cast<char>(g_ascii_toupper(key[0]));
  return shortcut_text(keys, {"Ctrl+", "Alt+", "Shift+", "Super+"}, key);
}

std::string owned_string(gchar* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

using SettingsPtr = std::unique_ptr<GSettings, decltype(&g_object_unref)>;
using SchemaPtr = std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)>;

SettingsPtr settings_of(GSettingsSchema* schema, GSettingsBackend* backend, const char* path) {
  return {g_settings_new_full(schema, backend, path), g_object_unref};
}

// Sets a text key when it differs; false when GSettings refused it (a locked key).
bool set_text(GSettings* settings, const char* key, const std::string& value) {
  if (owned_string(g_settings_get_string(settings, key)) == value) return true;
  return g_settings_set_string(settings, key, value.c_str());
}

// Whether GSettings takes `path` for a relocatable schema: it starts and ends with "/" and
// holds no "//". GLib refuses any other path with critical warnings and gives no settings.
bool is_settings_path(std::string_view path) {
  return path.size() >= 2 && path.front() == '/' && path.back() == '/' &&
         path.find("//") == std::string_view::npos;
}

bool file_exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(file, ec);
}

}  // namespace

Status bind_gnome_shortcut(const Shortcut& shortcut, const std::string& name,
                           const std::string& command, const std::filesystem::path& added_marker,
                           GnomeSettingsPlace place) {
  GSettingsSchemaSource* source =
      place.schemas != nullptr ? place.schemas : g_settings_schema_source_get_default();
  if (source == nullptr) return fail("no GNOME shortcut settings", ErrorKind::kNotFound);
  SchemaPtr list_schema(g_settings_schema_source_lookup(source, kMediaKeysSchema, TRUE),
                        g_settings_schema_unref);
  SchemaPtr entry_schema(g_settings_schema_source_lookup(source, kCustomSchema, TRUE),
                         g_settings_schema_unref);
  if (!list_schema || !entry_schema) {
    return fail("no GNOME shortcut settings", ErrorKind::kNotFound);
  }

  SettingsPtr list = settings_of(list_schema.get(), place.backend, nullptr);
  gchar** paths = g_settings_get_strv(list.get(), kListKey);
  std::vector<std::string> entries;
  for (gchar** p = paths; *p != nullptr; ++p) entries.emplace_back(*p);
  g_strfreev(paths);

  const bool listed = std::ranges::find(entries, kGnomeShortcutPath) != entries.end();
  const bool added_before = !added_marker.empty() && file_exists(added_marker);
  if (!listed && added_before) return {};  // the user removed it: it stays removed

  const Shortcut wanted = normalized(shortcut);
  for (const std::string& path : entries) {
    if (path == kGnomeShortcutPath || !is_settings_path(path)) continue;
    SettingsPtr entry = settings_of(entry_schema.get(), place.backend, path.c_str());
    const std::string binding = owned_string(g_settings_get_string(entry.get(), "binding"));
    if (parse_binding(binding) == wanted) {
      return fail(label_text(wanted) + " is GNOME's custom shortcut \"" +
                  owned_string(g_settings_get_string(entry.get(), "name")) + "\" already");
    }
  }

  SettingsPtr ours = settings_of(entry_schema.get(), place.backend, kGnomeShortcutPath);
  bool written = set_text(ours.get(), "name", name) && set_text(ours.get(), "command", command);
  if (!listed) {
    written = written && set_text(ours.get(), "binding", binding_text(wanted));
    std::vector<const char*> grown;
    grown.reserve(entries.size() + 2);
    for (const std::string& path : entries) grown.push_back(path.c_str());
    grown.push_back(kGnomeShortcutPath);
    grown.push_back(nullptr);
    written = written && g_settings_set_strv(list.get(), kListKey, grown.data());
  }
  g_settings_sync();
  if (!written) return fail("GNOME's shortcut settings are locked");
  // Without the marker the entry would come back at the next start after the user removed it;
  // a marker that cannot be written only means that.
  if (!added_before && !added_marker.empty()) (void)write_owner_only_file(added_marker, "added");
  return {};
}

}  // namespace brindo
