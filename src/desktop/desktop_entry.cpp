/*
 * Builds the text of the program's .desktop files and writes them below the user's config and data
 * folders. Both writers fill a DesktopEntry, turn it into text with desktop_entry_text and pass
 * that to write_text, which creates the folder first. Registering a link scheme has a further
 * step, an edit of mimeapps.list that names the launcher entry just written. Errors from writing
 * come back as a Status whose message names the folder or file.
 */
#include "desktop/desktop_entry.h"

#include <glib.h>

#include "core/base/atomic_file.h"
#include "core/settings/environment.h"

namespace brindo {
namespace {

Status write_text(const std::filesystem::path& file, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // An existing folder is no error: create_directories then returns false but leaves ec clear, so
  // ec is what is tested.
  if (ec) return fail("creating " + file.parent_path().string() + ": " + ec.message());
  if (auto written = write_file_atomically(file, text); !written)
    return fail("writing " + file.string() + ": " + written.error().message());
  return {};
}

// Adds "<mime>=<entry>;" to [Default Applications] of mimeapps.list, keeping everything else.
Status set_default_handler(const std::string& mime, const std::string& entry_name) {
  const std::filesystem::path file =
      std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list";
  GKeyFile* keys = g_key_file_new();
  // The result is not looked at: where there is no mimeapps.list yet, the key set stays empty and
  // the file is written with this one group.
  g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  const std::string value = entry_name + ";";
  // Setting the key replaces the handler this type had before; it does not add to a list of them.
  g_key_file_set_string(keys, "Default Applications", mime.c_str(), value.c_str());
  gsize length = 0;
  // The text belongs to the caller, so it is copied into a string for write_text and then given
  // back with g_free.
  char* text = g_key_file_to_data(keys, &length, nullptr);
  g_key_file_free(keys);
  Status written = write_text(file, std::string(text, length));
  g_free(text);
  return written;
}

}  // namespace

std::string desktop_exec_argument(std::string_view argument) {
  // An empty argument must be quoted, or it would vanish between two spaces.
  bool quote = argument.empty();
  std::string escaped;
  for (char c : argument) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quote = true;
    // These four characters are also in the list above, so an escaping backslash only ever stands
    // inside quotes.
    if (c == '"' || c == '`' || c == '$' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
    if (c == '%') escaped.push_back('%');
  }
  std::string out = quote ? "\"" + escaped + "\"" : escaped;
  // The entry's own string escapes apply on top: a backslash is written twice.
  std::string text;
  // Traced for the argument a\b: the first loop gives a\\b, the quotes are put around it, and this
  // loop makes it "a\\\\b", four backslashes for one.
  for (char c : out) {
    if (c == '\\') text.push_back('\\');
    text.push_back(c);
  }
  return text;
}

std::string desktop_entry_text(const DesktopEntry& entry) {
  // GLib looks for the program an entry starts by its Exec line's first word as written, "%%"
  // and all, and drops an entry whose program it cannot find: a program whose path holds "%"
  // is started through env, found in PATH, which takes the path as an argument like any other.
  const bool through_env = !entry.exec.empty() && entry.exec.front().find('%') != std::string::npos;
  auto exec_line = [&](const std::vector<std::string>& extra) {
    std::string exec = through_env ? "env" : "";
    // The entry's own arguments come first and the action's after them, so the main line and the
    // actions start the same program.
    for (const auto* list : {&entry.exec, &extra}) {
      for (const std::string& argument : *list) {
        if (!exec.empty()) exec += ' ';
        exec += desktop_exec_argument(argument);
      }
    }
    return exec;
  };
  std::string exec = exec_line({});
  // Added as it is: desktop_exec_argument would make "%u" into "%%u", a plain text instead of a
  // field code. Action lines do not get it.
  if (!entry.exec_field_code.empty()) exec += " " + entry.exec_field_code;
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.5\nName=" + entry.name +
                     "\nComment=Personal task manager\nExec=" + exec + "\n";
  if (!entry.icon.empty()) text += "Icon=" + entry.icon + "\n";
  text += "Terminal=false\nCategories=Office;ProjectManagement;\n";
  if (!entry.mime_types.empty()) {
    text += "MimeType=";
    for (const std::string& mime : entry.mime_types) text += mime + ";";
    text += "\n";
  }
  if (entry.autostart) text += "X-GNOME-Autostart-enabled=true\n";
  if (!entry.actions.empty()) {
    text += "Actions=";
    for (const LauncherAction& action : entry.actions) text += action.id + ";";
    text += "\n";
  }
  // These groups must follow all keys of the main entry, since a key belongs to the last group
  // header above it. Their ids have to match the Actions list.
  for (const LauncherAction& action : entry.actions) {
    text += "\n[Desktop Action " + action.id + "]\nName=" + action.name +
            "\nExec=" + exec_line(action.args) + "\n";
  }
  return text;
}

Status write_autostart_entry(std::string_view app_id, const std::filesystem::path& exe,
                             const std::vector<std::string>& args, const std::string& icon) {
  DesktopEntry entry;
  entry.name = "Brindo";
  entry.exec = {exe.string()};
  entry.icon = icon;
  entry.autostart = true;
  // Added behind the program, which must stay first in exec: desktop_entry_text looks for "%"
  // there.
  entry.exec.insert(entry.exec.end(), args.begin(), args.end());
  const std::filesystem::path file = std::filesystem::path(g_get_user_config_dir()) / "autostart" /
                                     (std::string(app_id) + ".desktop");
  return write_text(file, desktop_entry_text(entry));
}

Status register_scheme_handler(std::string_view app_id, const std::filesystem::path& exe,
                               std::string_view scheme, const std::string& icon,
                               const std::vector<LauncherAction>& actions) {
  const std::string mime = "x-scheme-handler/" + std::string(scheme);
  const std::string name = std::string(app_id) + ".desktop";
  DesktopEntry entry;
  entry.name = "Brindo";
  entry.exec = {exe.string()};
  entry.exec_field_code = "%u";
  entry.icon = icon;
  entry.mime_types = {mime};
  entry.actions = actions;
  const std::filesystem::path file =
      std::filesystem::path(g_get_user_data_dir()) / "applications" / name;
  // The entry is written before it is made the default, as mimeapps.list refers to it by its file
  // name.
  BRINDO_TRY(write_text(file, desktop_entry_text(entry)));
  return set_default_handler(mime, name);
}

Result<std::filesystem::path> own_executable() {
  auto path = running_executable();
  if (!path) return fail("the program's own path: " + path.error().message());
  return path;
}

}  // namespace brindo
