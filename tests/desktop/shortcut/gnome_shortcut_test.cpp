// The capture shortcut among GNOME's custom shortcuts, on GNOME's own schemas (copied from
// gnome-settings-daemon-common and compiled here) over a keyfile settings backend in a scratch
// folder, so nothing touches the user's settings.

#include "desktop/gnome_shortcut.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemSchemas = "/usr/share/glib-2.0/schemas";
constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kUserPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";
const Shortcut kCaptureKeys{.ctrl = true, .alt = true, .key = "space"};

class GnomeShortcut : public ::testing::Test {
 protected:
  GnomeShortcut() {
    const fs::path schemas = dir / "schemas";
    fs::create_directories(schemas);
    for (const char* file : {"org.gnome.settings-daemon.plugins.media-keys.gschema.xml",
                             "org.gnome.settings-daemon.enums.xml"}) {
      fs::copy_file(fs::path(kSystemSchemas) / file, schemas / file);
    }
    const std::string compile = "glib-compile-schemas " + schemas.string();
    EXPECT_EQ(std::system(compile.c_str()), 0);
    GError* error = nullptr;
    source = g_settings_schema_source_new_from_directory(schemas.c_str(), nullptr, TRUE, &error);
    EXPECT_NE(source, nullptr) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    backend = g_keyfile_settings_backend_new((dir / "keyfile").c_str(), "/", nullptr);
  }
  ~GnomeShortcut() override {
    g_object_unref(backend);
    if (source != nullptr) g_settings_schema_source_unref(source);
  }

  GnomeSettingsPlace place() const { return {source, backend}; }
  fs::path marker() const { return dir / kGnomeShortcutMarker; }

  // One start of the program: the entry bound as the desktop platform binds it.
  Status start() {
    return bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture", "brindo --capture", marker(),
                               place());
  }

  void set_list(const std::vector<const char*>& paths) {
    GSettings* list = settings(kListSchema);
    std::vector<const char*> terminated = paths;
    terminated.push_back(nullptr);
    g_settings_set_strv(list, "custom-keybindings", terminated.data());
    g_object_unref(list);
  }

  // What GNOME's keyboard settings do when the user removes a custom shortcut: the entry's keys
  // go back to their defaults and its path leaves the list.
  void remove_as_gnome_does(const char* path) {
    GSettings* entry = settings(kEntrySchema, path);
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(entry, key);
    g_object_unref(entry);
    std::vector<const char*> rest;
    const std::vector<std::string> before = listed();
    for (const std::string& p : before)
      if (p != path) rest.push_back(p.c_str());
    set_list(rest);
  }

  GSettings* settings(const char* schema_id, const char* path = nullptr) {
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schema_id, FALSE);
    GSettings* settings = g_settings_new_full(schema, backend, path);
    g_settings_schema_unref(schema);
    return settings;
  }

  std::vector<std::string> listed() {
    GSettings* list = settings(kListSchema);
    gchar** paths = g_settings_get_strv(list, "custom-keybindings");
    std::vector<std::string> out(paths, paths + g_strv_length(paths));
    g_strfreev(paths);
    g_object_unref(list);
    return out;
  }

  // name, command and binding of the entry at `path`.
  std::vector<std::string> entry(const char* path) {
    GSettings* entry = settings(kEntrySchema, path);
    std::vector<std::string> out;
    for (const char* key : {"name", "command", "binding"}) {
      gchar* value = g_settings_get_string(entry, key);
      out.emplace_back(value);
      g_free(value);
    }
    g_object_unref(entry);
    return out;
  }

  void add_user_entry(const char* path, const char* name, const char* binding) {
    GSettings* user = settings(kEntrySchema, path);
    g_settings_set_string(user, "name", name);
    g_settings_set_string(user, "command", "gnome-terminal");
    g_settings_set_string(user, "binding", binding);
    g_object_unref(user);
    GSettings* list = settings(kListSchema);
    const char* paths[] = {path, nullptr};
    g_settings_set_strv(list, "custom-keybindings", paths);
    g_object_unref(list);
  }

  TempDir dir;
  GSettingsSchemaSource* source = nullptr;
  GSettingsBackend* backend = nullptr;
};

TEST_F(GnomeShortcut, AddsItsEntryOnceAndKeepsItsCommandUpToDate) {
  ASSERT_TRUE(bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture",
                                  "/opt/brindo/brindo --capture", marker(), place()));
  EXPECT_EQ(listed(), std::vector<std::string>{kGnomeShortcutPath});
  EXPECT_EQ(entry(kGnomeShortcutPath),
            (std::vector<std::string>{"Brindo quick capture", "/opt/brindo/brindo --capture",
                                      "<Control><Alt>space"}));
  // GNOME's own settings file holds it too.
  EXPECT_NE(read_file(dir / "keyfile").find("brindo-capture"), std::string::npos);

  // The program moved; the user gave the shortcut other keys meanwhile.
  GSettings* ours = settings(kEntrySchema, kGnomeShortcutPath);
  g_settings_set_string(ours, "binding", "<Super>c");
  g_object_unref(ours);
  ASSERT_TRUE(bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture",
                                  "'/home/me/Brindo Apps/brindo' --capture", marker(), place()));
  EXPECT_EQ(listed(), std::vector<std::string>{kGnomeShortcutPath});
  EXPECT_EQ(entry(kGnomeShortcutPath),
            (std::vector<std::string>{"Brindo quick capture",
                                      "'/home/me/Brindo Apps/brindo' --capture", "<Super>c"}));
}

TEST_F(GnomeShortcut, GoesAfterTheUsersOwnEntries) {
  add_user_entry(kUserPath, "Terminal", "<Super>t");
  ASSERT_TRUE(bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture", "brindo --capture",
                                  marker(), place()));
  EXPECT_EQ(listed(), (std::vector<std::string>{kUserPath, kGnomeShortcutPath}));
  EXPECT_EQ(entry(kUserPath), (std::vector<std::string>{"Terminal", "gnome-terminal", "<Super>t"}));
}

TEST_F(GnomeShortcut, LeavesTheUsersOwnShortcutOnTheKeysAlone) {
  for (const char* binding : {"<Control><Alt>space", "<Primary><Alt>Space", "<Alt><Ctrl>space"}) {
    SCOPED_TRACE(binding);
    add_user_entry(kUserPath, "Terminal", binding);
    auto bound = bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture", "brindo --capture",
                                     marker(), place());
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error().message(),
              "Ctrl+Alt+Space is GNOME's custom shortcut \"Terminal\" already");
    EXPECT_EQ(listed(), std::vector<std::string>{kUserPath});
    EXPECT_EQ(entry(kGnomeShortcutPath), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(entry(kUserPath)[2], binding);
  }
}

// Added once: a user who removed the entry in GNOME's settings keeps it removed at every later
// start, and an entry an earlier version added (before the marker) is remembered the same way.
TEST_F(GnomeShortcut, AnEntryTheUserRemovedStaysRemoved) {
  ASSERT_OK(start());
  EXPECT_EQ(listed(), std::vector<std::string>{kGnomeShortcutPath});
  EXPECT_TRUE(fs::exists(marker()));

  remove_as_gnome_does(kGnomeShortcutPath);
  for (int later = 0; later < 2; ++later) {
    ASSERT_OK(start());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(entry(kGnomeShortcutPath), (std::vector<std::string>{"", "", ""}));
  }

  fs::remove(marker());
  set_list({kGnomeShortcutPath});
  ASSERT_OK(start());
  EXPECT_TRUE(fs::exists(marker()));
  remove_as_gnome_does(kGnomeShortcutPath);
  ASSERT_OK(start());
  EXPECT_TRUE(listed().empty());
}

// Entries GSettings cannot read (no leading or trailing slash, a doubled one, empty) are passed
// over without a word from GLib and stay in the list; a readable one on the keys still counts.
TEST_F(GnomeShortcut, OddEntriesAreReadWithoutWarnings) {
  struct Logged {
    int count = 0;
    std::string first;
  } logged;
  const GLogFunc previous = g_log_set_default_handler(
      +[](const gchar* domain, GLogLevelFlags, const gchar* message, gpointer data) {
        auto* log = static_cast<Logged*>(data);
        if (log->count++ == 0) log->first = std::string(domain ? domain : "") + ": " + message;
      },
      &logged);
  const std::vector<const char*> odd = {"", "custom1/", "/org/custom2", "/org//custom3/", "/"};
  set_list(odd);
  ASSERT_OK(start());
  std::vector<std::string> expected(odd.begin(), odd.end());
  expected.push_back(kGnomeShortcutPath);
  EXPECT_EQ(listed(), expected);

  add_user_entry(kUserPath, "Terminal", "<Control><Alt>space");
  std::vector<const char*> with_user = odd;
  with_user.push_back(kUserPath);
  set_list(with_user);
  fs::remove(marker());
  EXPECT_FALSE(start());
  g_log_set_default_handler(previous, nullptr);
  EXPECT_EQ(logged.count, 0) << logged.first;
}

TEST_F(GnomeShortcut, ADesktopWithoutGnomesSettingsIsToldApart) {
  // Schemas of another program only.
  write_file(dir / "other" / "com.example.other.gschema.xml",
             R"(<schemalist><schema id="com.example.other" path="/com/example/other/">)"
             R"(<key name="on" type="b"><default>false</default></key></schema></schemalist>)");
  const std::string compile = "glib-compile-schemas " + (dir / "other").string();
  ASSERT_EQ(std::system(compile.c_str()), 0);
  GSettingsSchemaSource* other =
      g_settings_schema_source_new_from_directory((dir / "other").c_str(), nullptr, TRUE, nullptr);
  ASSERT_NE(other, nullptr);
  auto bound = bind_gnome_shortcut(kCaptureKeys, "Brindo quick capture", "brindo --capture",
                                   marker(), {other, backend});
  g_settings_schema_source_unref(other);
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().kind(), ErrorKind::kNotFound);
}

}  // namespace
}  // namespace brindo::testing
