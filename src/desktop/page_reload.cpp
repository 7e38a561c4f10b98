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
constexpr guint kFocusLookMs = 20;
constexpr int kFocusLooks = 50;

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
  bool settling = false;        // loaded; the keys wait for the page's focus
  guint focus_wait = 0;         // the next look for it
  int focus_looks = 0;

  ~PageLife() {
    if (pending_load != 0) g_source_remove(pending_load);
    if (focus_wait != 0) g_source_remove(focus_wait);
    for (GdkEvent* event : held) gdk_event_free(event);
  }
};

PageLife* life_of(gpointer view) {
  return static_cast<PageLife*>(g_object_get_data(G_OBJECT(view), kLifeKey));
}

// Runs `then` on `life` once, `ms` from now; `timer` holds the wait's source until then (the
// life's end removes a wait still pending).
void run_later(PageLife& life, guint PageLife::*timer, guint ms, void (*then)(PageLife&)) {
  struct Later {
    PageLife* life;
    guint PageLife::*timer;
    void (*then)(PageLife&);
  };
  life.*timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      +[](gpointer data) -> gboolean {
        const auto* later = static_cast<Later*>(data);
        later->life->*later->timer = 0;
        later->then(*later->life);
        return G_SOURCE_REMOVE;
      },
      new Later{&life, timer, then}, [](gpointer data) { delete static_cast<Later*>(data); });
}

void start_load(PageLife& life) {
  if (life.pending_load != 0) {
    g_source_remove(life.pending_load);
    life.pending_load = 0;
  }
  life.state = PageState::kLoading;
  load_app_page(life.view, life.watch.page);
}

void look_for_focus(PageLife& life);

// The page has loaded: the view shows and takes the window's keyboard focus (it had none while
// hidden), and the keys wait for the page's focus.
void page_loaded(PageLife& life) {
  life.state = PageState::kLoaded;
  life.pacing.up(RestartPacing::Clock::now());
  if (life.watch.shares_first) {
    gtk_widget_show(GTK_WIDGET(life.view));
    gtk_widget_grab_focus(GTK_WIDGET(life.view));
  }
  life.settling = true;
  life.focus_looks = 0;
  look_for_focus(life);
}

// A key that reaches a page before its document has the focus is dropped: the focus reaches the
// page's process a moment after the view takes it. So after a load the keys are held until the
// page says it has the focus (asked every 20 ms), or for a second at most (its window may not
// have the focus), and then go to the window as if typed now, in order.
void look_for_focus(PageLife& life) {
  webkit_web_view_evaluate_javascript(
      life.view, "document.hasFocus()", -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer) {
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        const bool focused = value != nullptr && jsc_value_to_boolean(value);
        if (value != nullptr) g_object_unref(value);
        PageLife* life = life_of(view);
        if (life == nullptr || life->state != PageState::kLoaded || !life->settling) return;
        if (!focused && ++life->focus_looks < kFocusLooks) {
          run_later(*life, &PageLife::focus_wait, kFocusLookMs, look_for_focus);
          return;
        }
        life->settling = false;
        std::vector<GdkEvent*> keys;
        keys.swap(life->held);
        for (GdkEvent* event : keys) {
          gtk_main_do_event(event);
          gdk_event_free(event);
        }
      },
      nullptr);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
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
  run_later(*life, &PageLife::pending_load, guint(pause.count()), start_load);
}

// A key for a page that cannot take it is held for it; a page that is down is loaded at once.
gboolean on_key(GtkWidget*, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || (life->state == PageState::kLoaded && !life->settling)) return FALSE;
  life->held.push_back(gdk_event_copy(event));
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

void load_page_now(WebKitWebView* view) {
  PageLife* life = life_of(view);
  if (life != nullptr && (life->state == PageState::kNotLoaded || life->state == PageState::kDown))
    start_load(*life);
}

}  // namespace brindo
