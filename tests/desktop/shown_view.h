#pragma once
// A web view in a window of its own on the test's virtual display, for the tests of one piece of
// the desktop backend against a real WebKit (run through run_under_xvfb.sh).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace brindo::testing {

// Runs the main loop until `done` or 60 s; answers `done()`.
template <class Done>
bool run_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(5 * 1000);
  }
  return done();
}

// Shows a window holding a view with `html` loaded; null when it did not load within 60 s.
// `window` is the window to destroy after.
inline WebKitWebView* shown_view(const char* html, GtkWidget*& window) {
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  bool loaded = false;
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                   }),
                   &loaded);
  webkit_web_view_load_html(view, html, "about:blank");
  return run_until([&] { return loaded; }) ? view : nullptr;
}

}  // namespace brindo::testing
