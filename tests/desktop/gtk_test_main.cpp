// The main of the desktop tests that drive a plain GTK window of their own (shown_view.h): GTK
// is set up on the test's virtual display before the tests run.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
