#include "desktop/desktop_entry.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscapedAsTheDesktopEntryStandardAsks) {
  const struct {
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
  EXPECT_EQ(text,
            "[Desktop Entry]\nType=Application\nVersion=1.5\nName=Brindo\n"
            "Comment=Personal task manager\nExec=\"/opt/my apps/brindo\" %u\n"
            "Icon=/home/a/.local/share/icons/hicolor/64x64/apps/com.mirel.brindo.png\n"
            "Terminal=false\nCategories=Office;ProjectManagement;\nActions=capture;quit;\n"
            "\n[Desktop Action capture]\nName=Quick capture\n"
            "Exec=\"/opt/my apps/brindo\" --capture\n"
            "\n[Desktop Action quit]\nName=Quit Brindo\nExec=\"/opt/my apps/brindo\" --quit\n");
}

}  // namespace
}  // namespace brindo
