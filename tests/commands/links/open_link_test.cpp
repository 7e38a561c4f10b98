// open_link lets through exactly the web, mail and phone links, unchanged but for white space
// at either end, and hands each to the desktop's opener: here the real xdg-open road with a
// recording opener first on PATH.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/link_commands.h"
#include "commands/xdg_desktop.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

struct LinkCase {
  std::string url;
  std::string opened;  // what the opener receives; empty: refused
};

// The opener: writes its arguments, each followed by a NUL byte, as one record per start.
const char* const kRecordingOpener =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$(dirname \"$0\")/opened\"\n"
    "printf '\\n' >> \"$(dirname \"$0\")/opened\"\n";

// The members are built in the order of their declaration and each needs the ones above it:
// make_bin() writes into dir_, path_ uses bin_. On the way out the order is reversed, so PATH is
// restored before the temporary directory goes. Moving dir_ below bin_ would make the constructor
// use a directory object that does not exist yet.
class OpenLinkTest : public ::testing::Test {
 protected:
  OpenLinkTest()
      : bin_(make_bin()),
        path_("PATH",
              bin_.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "")),
        router_(build_command_router()) {
    services_.desktop = &desktop_;
  }

  // Called from the constructor's initializer list, when only dir_ is built, so it must not touch
  // any other member.
  std::filesystem::path make_bin() {
    const auto bin = dir_ / "bin";
    std::filesystem::create_directories(bin);
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before it is made executable and started.
    std::ofstream(bin / "xdg-open") << kRecordingOpener;
    ::chmod((bin / "xdg-open").c_str(), 0755);
    return bin;
  }

  // The reply, after every opener it started has ended.
  std::string open(const std::string& url) {
    auto r = router_.run(services_, "open_link", CommandPayload(Json{{"url", url}}));
    // The opener runs as a process of its own. Without this wait, records() could read the log
    // before the script has written to it.
    desktop_.wait_for_openers();
    return r ? json_compact(*r) : "error: " + r.error().message();
  }

  // One record per opener start: its arguments joined by "|".
  std::vector<std::string> records() {
    std::vector<std::string> out;
    std::string line;
    std::istringstream text(testing::read_file(bin_ / "opened"));
    while (std::getline(text, line)) {
      std::string joined;
      // Each argument ends at a NUL, so the search stops at the last one and ignores what follows.
      // The bytes "a\0b\0" become "a|b". An argument holding a newline would be split by getline
      // and read as two records.
      for (std::size_t start = 0, nul; (nul = line.find('\0', start)) != std::string::npos;
           start = nul + 1) {
        // Looks at the joined text, not at a count, so an empty first argument leaves no separator
        // behind.
        if (!joined.empty()) joined += "|";
        joined += line.substr(start, nul - start);
      }
      out.push_back(joined);
    }
    return out;
  }

  testing::TempDir dir_;
  std::filesystem::path bin_;
  testing::ScopedEnv path_;
  XdgDesktop desktop_;
  CommandServices services_;
  CommandRouter router_;
};

TEST_F(OpenLinkTest, OpensExactlyTheWebMailAndPhoneLinks) {
  // White space is cut at both ends but refuses the link when it stands inside, which is why the
  // "; rm -rf ~" link fails while "$(reboot)" passes as plain text. U+200B and U+FEFF do not count
  // as white space. The scheme is matched without regard to ASCII case, but the full-width H of
  // the "TTPS" case is no match. The length 21 keeps the NUL: the visible link has 20 characters.
  const std::vector<LinkCase> cases = {
      {"https://example.com/a?b=c#d", "https://example.com/a?b=c#d"},
      {"http://example.com", "http://example.com"},
      {" \t\nhttps://example.com/x\r\n ", "https://example.com/x"},
      {"\u00a0https://example.com\u0085", "https://example.com"},
      {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
      {"MailTo:someone@example.com", "MailTo:someone@example.com"},
      {"TEL:+3912345", "TEL:+3912345"},
      {"tel:", "tel:"},
      {"http://", "http://"},
      {"googlevoice:+15550100", "googlevoice:+15550100"},
      {"https://example.com/\u200b\ufeff%20caf\u00e9",
       "https://example.com/\u200b\ufeff%20caf\u00e9"},
      {"https://example.com/; rm -rf ~", ""},
      {"https://example.com/$(reboot)", "https://example.com/$(reboot)"},
      {"http:/example.com", ""},
      {"ftp://example.com", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"sms:+3912345", ""},
      {"tel", ""},
      {"googlevoice", ""},
      {"", ""},
      {" \t ", ""},
      {"https://exa mple.com", ""},
      {"https://example.com/\u00a0x", ""},
      {"https://example.com/\u2028x", ""},
      {"https://example.com/\u3000x", ""},
      {"https://example.com/\x7f", ""},
      {"https://example.com/\u0085x", ""},
      {std::string("https://example.com/\0", 21), ""},
      {"\x1bhttps://example.com", ""},
      {"https://example.com\x1b", ""},
      {"\uff28TTPS://example.com", ""},
      {"--help", ""},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // An empty `opened` marks a refusal, so a case cannot say that an empty text should reach the
    // opener.
    EXPECT_EQ(open(c.url), c.opened.empty() ? "error: " + std::string(kLinkRefused) : "null")
        << c.url;
    if (!c.opened.empty()) expected.push_back(c.opened);
  }
  // Each open() waits for its opener, so the log has the order of the cases. A refused link that
  // started the opener would show as an extra record, and a second argument as a "|" within one.
  EXPECT_EQ(records(), expected);
}

TEST_F(OpenLinkTest, AMissingOpenerStillAnswersNull) {
  // Replaces the fixture's PATH for the rest of this test with a directory that was not created,
  // so no xdg-open can be found there.
  testing::ScopedEnv no_opener("PATH", (dir_ / "empty").string());
  EXPECT_EQ(open("https://example.com"), "null");
  // The link is judged even when there is no opener: a refusal is still told apart from a start
  // that came to nothing.
  EXPECT_EQ(open("https://example.com; x"), "error: " + std::string(kLinkRefused));
}

TEST_F(OpenLinkTest, TheArgumentIsARequiredText) {
  // Goes to the router directly, because open() can only send a text as the url.
  auto r = router_.run(services_, "open_link", CommandPayload(Json{{"url", 5}}));
  EXPECT_EQ(r.error().message(),
            "invalid args `url` for command `open_link`: invalid type: integer `5`, expected a "
            "string");
  r = router_.run(services_, "open_link", CommandPayload(Json::object()));
  EXPECT_EQ(r.error().message(),
            "invalid args `url` for command `open_link`: command open_link "
            "missing required key url");
  // Neither bad argument may have started the opener.
  EXPECT_EQ(records(), std::vector<std::string>{});
}

}  // namespace
}  // namespace brindo
