#include "desktop/page_reload.h"

#include <cstdio>
#include <vector>

#include "core/base/restart_pacing.h"
#include "desktop/page_view.h"

namespace brindo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A page whose process ends is loaded again at once, unless it keeps ending within 10 s of its
// loads (or before them): the second such end in a row waits 1 s, the next 2, 4 ... 60 s.
constexpr RestartPacing::Limits kReloadPacing{
    .settled = seconds(10), .first = seconds(1), .longest = seconds(60)};

constexpr const char* kLifeKey = "brindo-page-life";
// Key events held for a page at most (presses and releases): far more than is typed into a
// window while its page loads. A window whose hold is full takes the focus no more until its
// page takes the keys, so that what is typed after goes where the person sees it, not nowhere.
constexpr std::size_t kMostHeld = 4096;

// Resolves once the page can take keys: when its own `__brindoKeysReady` says so (a field of
// the page has the focus), else once its document has the focus. Waits as long as that takes.
constexpr const char* kKeysReadyScript = R"(
const ready = window.__brindoKeysReady;
if (typeof ready === 'function') return await ready();
while (!document.hasFocus()) await new Promise((done) => setTimeout(done, 50));
return true;)";

enum class PageState {
  kNotLoaded,  // never asked for
  kLoading,
  kLoaded,
  kDown,  // its process ended; loaded again at once or after a pause
};

struct PageLife {
  WebKitWebView* view = nullptr;
  PageWatch watch;
  PageState state = PageState::kNotLoaded;
  RestartPacing pacing{kReloadPacing};
  guint pending_load = 0;       // the load after a pause
  std::vector<GdkEvent*> held;  // keys typed while the page could not take them
  bool settling = false;        // loaded; the keys wait until the page says it can take them
  unsigned asked = 0;           // the latest of those questions; older answers count no more

  ~PageLife() {
    if (pending_load != 0) g_source_remove(pending_load);
    for (GdkEvent* event : held) gdk_event_free(event);
  }
};

PageLife* life_of(gpointer view) {
  return static_cast<PageLife*>(g_object_get_data(G_OBJECT(view), kLifeKey));
}

void start_load(PageLife& life) {
  if (life.pending_load != 0) {
    g_source_remove(life.pending_load);
    life.pending_load = 0;
  }
  life.state = PageState::kLoading;
  load_app_page(life.view, life.watch.page);
}

void pause_load(PageLife& life, guint ms) {
  life.pending_load = g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->pending_load = 0;
        start_load(*life);
        return G_SOURCE_REMOVE;
      },
      &life, nullptr);
}

GtkWindow* window_of(const PageLife& life) {
  return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(life.view)));
}

// The page can take keys: the held ones go to the window as if typed now, in order.
void hand_over_keys(PageLife& life) {
  life.settling = false;
  std::vector<GdkEvent*> keys;
  keys.swap(life.held);
  gtk_window_set_accept_focus(window_of(life), TRUE);
  for (GdkEvent* event : keys) {
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// Holds the keys until the page says it can take them. A key that reaches a page before its
// field has the focus is dropped, and the focus reaches the page's process a while after the
// view takes it (longer the busier the machine): so the page is asked, and answers once its
// field has the focus, however long that takes. No answer (the process ended meanwhile, or the
// page was left) keeps the keys for the page's next load.
void ask_for_keys(PageLife& life) {
  life.settling = true;
  const unsigned question = ++life.asked;
  webkit_web_view_call_async_javascript_function(
      life.view, kKeysReadyScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value != nullptr) g_object_unref(value);
        // A script of the page that failed would hold the keys for good: they go to it as
        // they are.
        const bool answered =
            error == nullptr ||
            g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
        if (error != nullptr) g_error_free(error);
        PageLife* life = life_of(view);
        if (life == nullptr || life->asked != GPOINTER_TO_UINT(data)) return;
        if (!answered || life->state != PageState::kLoaded || !life->settling) return;
        hand_over_keys(*life);
      },
      GUINT_TO_POINTER(question));
}

// The page has loaded: the view shows and takes the window's keyboard focus (it had none while
// hidden), and the keys wait until the page can take them.
void page_loaded(PageLife& life) {
  life.state = PageState::kLoaded;
  life.pacing.up(RestartPacing::Clock::now());
  if (life.watch.shares_first) {
    gtk_widget_show(GTK_WIDGET(life.view));
    gtk_widget_grab_focus(GTK_WIDGET(life.view));
  }
  ask_for_keys(life);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  // The page loads again of its own accord (a reload): the keys wait for it as for any load.
  if (event == WEBKIT_LOAD_STARTED && life->state == PageState::kLoaded) {
    life->state = PageState::kLoading;
  }
  if (event == WEBKIT_LOAD_FINISHED && life->state == PageState::kLoading) page_loaded(*life);
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  life->state = PageState::kDown;
  if (life->watch.shares_first) gtk_widget_hide(GTK_WIDGET(life->view));
  const milliseconds pause = life->pacing.next(RestartPacing::Clock::now());
  std::fprintf(stderr, "%s\n", process_ended_line(life->watch.label, reason, pause).c_str());
  if (life->watch.shares_first) return;
  if (pause.count() == 0) return start_load(*life);
  pause_load(*life, guint(pause.count()));
}

// A key for a page that cannot take it is held for it; a page that is down is loaded at once.
gboolean on_key(GtkWidget*, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || (life->state == PageState::kLoaded && !life->settling)) return FALSE;
  if (life->held.size() < kMostHeld) {
    life->held.push_back(gdk_event_copy(event));
  } else {
    gtk_window_set_accept_focus(window_of(*life), FALSE);
  }
  if (life->state == PageState::kNotLoaded || life->state == PageState::kDown) start_load(*life);
  return TRUE;
}

gboolean on_button(GtkWidget*, GdkEvent*, gpointer view) {
  PageLife* life = life_of(view);
  if (life != nullptr && life->state == PageState::kDown) start_load(*life);
  return FALSE;
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

}  // namespace

std::string process_ended_line(std::string_view label, WebKitWebProcessTerminationReason reason,
                               milliseconds pause) {
  std::string line = "page: the web process of the " + std::string(label) + " window " +
                     reason_text(reason) + "; loading its page again";
  if (pause.count() > 0) line += " in " + std::to_string((pause.count() + 999) / 1000) + " s";
  return line;
}

void watch_page(GtkWidget* window, WebKitWebView* view, PageWatch watch) {
  auto* life = new PageLife;
  life->view = view;
  life->watch = std::move(watch);
  g_object_set_data_full(G_OBJECT(view), kLifeKey, life,
                         [](gpointer data) { delete static_cast<PageLife*>(data); });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), life);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), life);
  // On the window, before the view sees them; for as long as the view lives.
  for (const char* signal : {"key-press-event", "key-release-event"}) {
    g_signal_connect_object(window, signal, G_CALLBACK(on_key), view, GConnectFlags(0));
  }
  // A press reaches the view, or the window while the view is hidden.
  for (gpointer widget : {gpointer(window), gpointer(view)}) {
    g_signal_connect_object(widget, "button-press-event", G_CALLBACK(on_button), view,
                            GConnectFlags(0));
  }
  if (life->watch.shares_first) {
    gtk_widget_hide(GTK_WIDGET(view));
  } else {
    gtk_widget_show(GTK_WIDGET(view));
  }
}

void hold_keys_until_ready(WebKitWebView* view) {
  PageLife* life = life_of(view);
  if (life != nullptr && life->state == PageState::kLoaded) ask_for_keys(*life);
}

void load_page_now(WebKitWebView* view) {
  PageLife* life = life_of(view);
  if (life != nullptr && (life->state == PageState::kNotLoaded || life->state == PageState::kDown))
    start_load(*life);
}

}  // namespace brindo
