/*
 * Checks desktop entries at three levels: a single quoted Exec argument, the complete text built
 * from a DesktopEntry, and a real launch through GLib. The first tests compare strings and need no
 * files. The last one writes an entry and a small shell program to a temporary directory, then
 * lets GLib parse and start it, which shows that GLib's unquoting undoes the quoting done here.
 */
#include "desktop/desktop_entry.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscapedAsTheDesktopEntryStandardAsks) {
  const struct {
    // Two layers of escaping add up. Exec quoting puts a backslash before a quote, dollar,
    // backtick or backslash, and the string value then doubles each backslash. So "$" ends up
    // behind two backslashes, and a single backslash becomes two and then four. "%" is doubled
    // without needing quotes, and an empty argument must be written as a quoted pair or it would
    // vanish.
    const char* argument;
    const char* written;
  } cases[] = {
      {"/usr/bin/brindo", "/usr/bin/brindo"},
      {"--hidden", "--hidden"},
      {"/home/a b/brindo", R"("/home/a b/brindo")"},
      {"50%", "50%%"},
      {R"(/x/"q"$HOME`c`)", R"("/x/\\"q\\"\\$HOME\\`c\\`")"},
      {R"(/x\y)", R"("/x\\\\y")"},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.written) << c.argument;
}

TEST(DesktopEntry, TheLauncherEntryClaimsTheSchemeAndTakesTheLink) {
  DesktopEntry entry;
  entry.name = "Brindo";
  entry.exec = {"/opt/my apps/brindo"};
  entry.exec_field_code = "%u";
  entry.mime_types = {"x-scheme-handler/brindo"};
  const std::string text = desktop_entry_text(entry);
  // The newlines in the searched text pin the whole line: the field code stands outside the quotes
  // and nothing follows it.
  EXPECT_NE(text.find("\nExec=\"/opt/my apps/brindo\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/brindo;\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Autostart"), std::string::npos);
}

TEST(DesktopEntry, ActionsStartTheProgramWithTheirArguments) {
  DesktopEntry entry;
  entry.name = "Brindo";
  entry.exec = {"/opt/my apps/brindo"};
  entry.exec_field_code = "%u";
  entry.icon = "/home/a/.local/share/icons/hicolor/64x64/apps/com.mirel.brindo.png";
  entry.actions = {{"capture", "Quick capture", {"--capture"}},
                   {"quit", "Quit Brindo", {"--quit"}}};
  const std::string text = desktop_entry_text(entry);
  // Comparing the full text also pins the order of keys and groups, and that each action repeats
  // the quoted program with its own arguments but without "%u".
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nVersion=1.5\nName=Brindo\n"
            "Comment=Personal task manager\nExec=\"/opt/my apps/brindo\" %u\n"
            "Icon=/home/a/.local/share/icons/hicolor/64x64/apps/com.mirel.brindo.png\n"
            "Terminal=false\nCategories=Office;ProjectManagement;\nActions=capture;quit;\n"
            "\n[Desktop Action capture]\nName=Quick capture\n"
            "Exec=\"/opt/my apps/brindo\" --capture\n"
            "\n[Desktop Action quit]\nName=Quit Brindo\nExec=\"/opt/my apps/brindo\" --quit\n");
}

// The launcher entry of a program whose folder holds "%", a space and a quote, loaded and started
// with a link by GLib as a desktop does: the program gets the link.
TEST(DesktopEntry, AProgramWhosePathHoldsAPercentSignIsStartedWithTheLink) {
  testing::TempDir dir;
  const std::filesystem::path program = dir / "50% \"off\"" / "brindo";
  const std::filesystem::path got = dir / "got";
  // The script writes to a ".new" file and renames it, because the wait below looks only for
  // existence and could otherwise read a file still being written.
  testing::write_file(program, "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > '" + got.string() +
                                   ".new' && mv '" + got.string() + ".new' '" + got.string() +
                                   "'\n");
  // This comes before the entry is loaded, as GLib looks for an executable program at that point.
  ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
  DesktopEntry entry;
  entry.name = "Brindo";
  entry.exec = {program.string()};
  entry.exec_field_code = "%u";
  entry.mime_types = {"x-scheme-handler/brindo"};
  const std::filesystem::path file = dir / "com.mirel.brindo.desktop";
  testing::write_file(file, desktop_entry_text(entry));

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  ASSERT_NE(info, nullptr) << desktop_entry_text(entry);
  // A list of one node on the stack: value initialisation leaves its links null, and there is no
  // list to free.
  GList uris{};
  uris.data = const_cast<char*>("brindo://task/abc");
  GError* error = nullptr;
  const bool launched = g_app_info_launch_uris(G_APP_INFO(info), &uris, nullptr, &error);
  g_object_unref(info);
  ASSERT_TRUE(launched) << (error ? error->message : "");
  // The program runs on its own; its answer is awaited for up to 60 s.
  for (int i = 0; i < 600 && !std::filesystem::exists(got); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(testing::read_file(got), program.string() + "|brindo://task/abc");
}

}  // namespace
}  // namespace brindo
