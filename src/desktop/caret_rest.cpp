#include "desktop/caret_rest.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace brindo {
namespace {

// Sets the caret of the focused text field where it is (the caret shows, steady, from there);
// answers whether the view's caret now stands visible or it has none. Only a move of the caret
// restarts it, so it goes to another place and back, in one task (nothing is drawn between).
// A caret in an editable element that is no text field stays as it is.
constexpr const char* kShowCaret = R"js((() => {
  const field = document.activeElement;
  if (!field || field === document.body) return true;
  if (typeof field.setSelectionRange !== 'function') return !field.isContentEditable;
  let start, end;
  try {
    ({ selectionStart: start, selectionEnd: end } = field);
  } catch {
    return true;
  }
  if (start === null) return true;
  if (field.value === '') {
    // An empty field's caret has nowhere else to go but into a text of its own for a moment;
    // set from here, the value fires no input event.
    field.value = ' ';
    field.value = '';
    return true;
  }
  const direction = field.selectionDirection;
  const other = start === 0 && end === 0 ? field.value.length : 0;
  field.setSelectionRange(other, other);
  field.setSelectionRange(start, end, direction);
  return true;
})())js";

constexpr const char* kRestKey = "brindo-caret-rest";

// Time for the stretched blink time to reach the web process before the carets are set.
constexpr guint kSettleMs = 200;

struct CaretRest {
  std::function<std::vector<WebKitWebView*>()> views;
  GtkSettings* settings = nullptr;
  gint64 last_input = 0;  // monotonic, microseconds
  guint timer = 0;
  int blink_time = 0;  // the blink time to put back, while stretched
  bool stretched = false;
  unsigned round = 0;  // the carets' latest setting; answers to older ones count no more
  int answers_due = 0;
  bool all_shown = true;
};

int timeout_seconds(const CaretRest& rest) {
  gint seconds = 0;
  g_object_get(rest.settings, "gtk-cursor-blink-timeout", &seconds, nullptr);
  return seconds;
}

void put_back(CaretRest& rest) {
  if (!rest.stretched) return;
  rest.stretched = false;
  g_object_set(rest.settings, "gtk-cursor-blink-time", rest.blink_time, nullptr);
}

void arm(CaretRest& rest, gint64 in_us);

// A view's answer to the latest setting of the carets: once all are in, a caret that does not
// stand (or a view that could not tell) has the blink time put back, and the rest is tried again
// after another timeout, whatever the views answered.
void on_shown(GObject* view, GAsyncResult* result, gpointer round) {
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  const bool shown =
      value == nullptr || !jsc_value_is_boolean(value) || jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  auto& rest = *static_cast<CaretRest*>(g_object_get_data(view, kRestKey));
  if (GPOINTER_TO_UINT(round) != rest.round) return;
  if (!shown) rest.all_shown = false;
  if (--rest.answers_due > 0 || rest.all_shown || !rest.stretched) return;
  put_back(rest);
  if (rest.timer == 0) arm(rest, gint64(timeout_seconds(rest)) * G_USEC_PER_SEC);
}

gboolean show_carets(gpointer data) {
  auto& rest = *static_cast<CaretRest*>(data);
  rest.timer = 0;
  if (!rest.stretched) return G_SOURCE_REMOVE;
  rest.all_shown = true;
  ++rest.round;
  const auto views = rest.views();
  rest.answers_due = int(views.size());
  for (WebKitWebView* view : views) {
    g_object_set_data(G_OBJECT(view), kRestKey, &rest);
    webkit_web_view_evaluate_javascript(view, kShowCaret, -1, nullptr, nullptr, nullptr, on_shown,
                                        GUINT_TO_POINTER(rest.round));
  }
  return G_SOURCE_REMOVE;
}

gboolean on_timeout(gpointer data) {
  auto& rest = *static_cast<CaretRest*>(data);
  rest.timer = 0;
  const gint64 due = rest.last_input + gint64(timeout_seconds(rest)) * G_USEC_PER_SEC;
  const gint64 now = g_get_monotonic_time();
  if (now < due) {
    arm(rest, due - now);
    return G_SOURCE_REMOVE;
  }
  if (rest.stretched) return G_SOURCE_REMOVE;
  g_object_get(rest.settings, "gtk-cursor-blink-time", &rest.blink_time, nullptr);
  rest.stretched = true;
  g_object_set(rest.settings, "gtk-cursor-blink-time", G_MAXINT, nullptr);
  rest.timer = g_timeout_add(kSettleMs, show_carets, &rest);
  return G_SOURCE_REMOVE;
}

void arm(CaretRest& rest, gint64 in_us) {
  const gint64 ms = in_us / 1000 + 1;
  rest.timer = g_timeout_add(guint(std::min<gint64>(ms, G_MAXUINT)), on_timeout, &rest);
}

gboolean on_input(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  auto& rest = *static_cast<CaretRest*>(data);
  rest.last_input = g_get_monotonic_time();
  if (rest.stretched) {
    if (rest.timer != 0) g_source_remove(rest.timer);
    rest.timer = 0;
    put_back(rest);
  }
  if (rest.timer == 0) arm(rest, gint64(timeout_seconds(rest)) * G_USEC_PER_SEC);
  return TRUE;
}

// The one watching of the process, once started.
std::unique_ptr<CaretRest>& the_rest() {
  static std::unique_ptr<CaretRest> rest;
  return rest;
}

}  // namespace

void rest_caret_when_idle(std::function<std::vector<WebKitWebView*>()> views) {
  auto& rest = the_rest();
  if (rest != nullptr) {
    rest->views = std::move(views);
    return;
  }
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  gboolean blinks = FALSE;
  g_object_get(settings, "gtk-cursor-blink", &blinks, nullptr);
  if (!blinks) {
    // With the blink off, WebKit draws a frame on every vertical blank while a field has the
    // focus. A blink too slow ever to change shows the same steady caret at the cost of none (a
    // quarter of the largest time: GTK's own fields double it in int).
    g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", G_MAXINT / 4,
                 nullptr);
    return;
  }
  rest = std::make_unique<CaretRest>();
  rest->views = std::move(views);
  rest->settings = settings;
  // Emission hooks see every key and button press of every widget, before any handler: the
  // blink time is back before the web view hands the key to its page.
  for (const char* signal : {"key-press-event", "button-press-event"}) {
    g_signal_add_emission_hook(g_signal_lookup(signal, GTK_TYPE_WIDGET), 0, on_input, rest.get(),
                               nullptr);
  }
  rest->last_input = g_get_monotonic_time();
  arm(*rest, gint64(timeout_seconds(*rest)) * G_USEC_PER_SEC);
}

void forget_caret_views() {
  if (auto& rest = the_rest(); rest != nullptr)
    rest->views = [] { return std::vector<WebKitWebView*>(); };
}

}  // namespace brindo
