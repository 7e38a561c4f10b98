/*
 * Checks how an attachment's shown name, its file name on disk and a shortened title are formed.
 * The functions get plain text, and the time as an argument, so no clock or folder is involved.
 */
#include "core/attach/attachment_name.h"

#include <gtest/gtest.h>

#include <string>

namespace brindo {
namespace {

// Month, day, minute and second have one digit each, so the expected names also prove the zero
// padding: 14, 5, 9 gives 14.05.09.
const LocalDateTime kAt{CivilDate{2025, 3, 1}, 14, 5, 9};

TEST(AttachmentDisplayName, PictureNamesGetTheTime) {
  struct Case {
    const char* file;
    const char* shown;
  };
  // The stem is matched whole, without regard to case or outer blanks, while the extension keeps
  // its spelling.
  const Case cases[] = {
      {"screenshot.png", "Screenshot 2025-03-01 14.05.09.png"},
      {"IMAGE.PNG", "Image 2025-03-01 14.05.09.PNG"},
      {"  photo .jpg", "Photo 2025-03-01 14.05.09.jpg"},
      {"Picture", "Picture 2025-03-01 14.05.09"},
      {"image.tar.gz", "image.tar.gz"},  // the stem is "image.tar"
      {".png", ".png"},                  // a leading dot is not an extension
      {"images.png", "images.png"},
      {"my photo.jpg", "my photo.jpg"},
      {"report", "report"},
      {"report.pdf", "report.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(attachment_display_name(c.file, kAt), c.shown) << c.file;
}

TEST(AttachmentFileName, BackslashAndColonBecomeUnderscores) {
  EXPECT_EQ(attachment_file_name("Screenshot 2025-03-01 14.05.09.png"),
            "Screenshot 2025-03-01 14.05.09.png");
  EXPECT_EQ(attachment_file_name("a:b\\c.txt"), "a_b_c.txt");
}

TEST(ShortenAttachmentTitle, CutsAfterFortyCodePoints) {
  const std::string forty(40, 'x');
  const std::string e_acute = "\xC3\xA9";
  std::string forty_wide;
  // Forty signs make 120 bytes, so a limit counted in bytes would cut this text.
  for (int i = 0; i < 40; ++i) forty_wide += "\xE2\x82\xAC";  // euro sign, three bytes

  EXPECT_EQ(shorten_attachment_title(forty), forty);
  EXPECT_EQ(shorten_attachment_title(forty + "y"), forty + "...");
  EXPECT_EQ(shorten_attachment_title(forty_wide), forty_wide);
  EXPECT_EQ(shorten_attachment_title(forty_wide + e_acute), forty_wide + "...");
  // No trimming: blanks count as characters and stay.
  EXPECT_EQ(shorten_attachment_title("  Buy milk "), "  Buy milk ");
  // Three blanks and 37 letters fill the 40 places.
  EXPECT_EQ(shorten_attachment_title("   " + forty), "   " + std::string(37, 'x') + "...");
}

}  // namespace
}  // namespace brindo
