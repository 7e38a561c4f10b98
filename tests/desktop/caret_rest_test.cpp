// The caret's rest in a real web view on a virtual display (run through run_under_xvfb.sh), with
// GTK's blink timeout at 1 s: the blink time is stretched after the timeout without input, put
// back when the focused element's caret cannot be shown steady (an editable element that is no
// text field), and stretched again after the next timeout, whatever the view answered; a view
// with its caret in a text field keeps it stretched.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

#include "desktop/caret_rest.h"
#include "desktop/shown_view.h"

namespace brindo {
namespace {

constexpr const char* kEditable =
    "<!doctype html><div id=e contenteditable>text</div><script>e.focus()</script>";

struct Watch {
  int original = 0;
  int stretches = 0;  // times the blink time went up to the rest's
  int put_backs = 0;  // times it came back to the original
};

using testing::run_until;

TEST(CaretRest, TriesAgainAfterAViewWhoseCaretCannotStandStill) {
  GtkSettings* settings = gtk_settings_get_default();
  ASSERT_NE(settings, nullptr);
  g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-timeout", 1, nullptr);
  Watch watch;
  g_object_get(settings, "gtk-cursor-blink-time", &watch.original, nullptr);
  g_signal_connect(settings, "notify::gtk-cursor-blink-time",
                   G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
                     auto& watch = *static_cast<Watch*>(data);
                     int now = 0;
                     g_object_get(object, "gtk-cursor-blink-time", &now, nullptr);
                     if (now == watch.original) ++watch.put_backs;
                     if (now == G_MAXINT) ++watch.stretches;
                   }),
                   &watch);

  GtkWidget* window = nullptr;
  WebKitWebView* view = testing::shown_view(kEditable, window);
  ASSERT_NE(view, nullptr);

  rest_caret_when_idle([view] { return std::vector<WebKitWebView*>{view}; });
  EXPECT_TRUE(run_until([&] { return watch.put_backs >= 2; }))
      << "stretched " << watch.stretches << " times, put back " << watch.put_backs;
  EXPECT_GE(watch.stretches, 2);
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace brindo
