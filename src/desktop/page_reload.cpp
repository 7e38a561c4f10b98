#include "desktop/page_reload.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>

#include "core/base/restart_pacing.h"
#include "desktop/page_view.h"
#include "desktop/script_call.h"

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
// Keys held for a loaded page that has not said it can take them within this time go to it as
// they are: a page that cannot take them then (its window never got the focus, as without a
// window manager) drops them, rather than have them typed in minutes later.
constexpr guint kClaimBoundMs = 5000;
// Run by the view after a key given to it: its answer tells that the page has had the key.
constexpr const char* kKeyTakenScript = "true";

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

// What tells a key event apart: WebKit gives a key its page did not handle back to the window
// as a copy, which must pass on as it is, not be held or given again.
struct KeyMark {
  GdkEventType type;
  guint32 time;
  guint16 code;
  guint state;
  bool operator==(const KeyMark&) const = default;
};

KeyMark mark_of(const GdkEvent* event) {
  return {event->type, event->key.time, event->key.hardware_keycode, event->key.state};
}

struct PageLife {
  WebKitWebView* view = nullptr;
  PageWatch watch;
  PageState state = PageState::kNotLoaded;
  RestartPacing pacing{kReloadPacing};
  guint pending_load = 0;         // the load after a pause
  std::deque<GdkEvent*> held;     // keys waiting for the page, in the order typed
  bool settling = false;          // loaded; the keys wait until the page says it can take them
  GdkEvent* in_flight = nullptr;  // the press given to the view, until the page has had it
  unsigned flight = 0;            // counts the presses given; older answers count no more
  std::deque<KeyMark> given;      // the latest keys given to the view
  bool replaying = false;         // a key is going through the window again
  unsigned asked = 0;             // the latest readiness question; older answers count no more
  guint claim_bound = 0;          // gives the keys as they are once no page claimed them in time
  std::function<void()> hide;     // a hide asked for while keys were on their way to the page
  bool keys_after_hide = false;   // a key was given to the page after that hide was asked for
  guint hide_bound = 0;           // carries that hide out if the keys take too long

  ~PageLife() {
    if (pending_load != 0) g_source_remove(pending_load);
    if (claim_bound != 0) g_source_remove(claim_bound);
    if (hide_bound != 0) g_source_remove(hide_bound);
    if (in_flight != nullptr) gdk_event_free(in_flight);
    for (GdkEvent* event : held) gdk_event_free(event);
  }

  // Whether a key typed now must wait behind others or for the page.
  bool holding() const {
    return settling || state != PageState::kLoaded || in_flight != nullptr || !held.empty();
  }
};

// With BRINDO_TRACE_KEYS set, each step of the key hold goes to standard error: what a window
// test prints when typed text went missing.
void trace(const PageLife& life, const char* step, const GdkEvent* event = nullptr) {
  static const bool on = g_getenv("BRINDO_TRACE_KEYS") != nullptr;
  if (!on) return;
  const char* key = event != nullptr ? gdk_keyval_name(event->key.keyval) : nullptr;
  std::fprintf(stderr, "keys: %s %s%s%s (held %zu%s)\n", life.watch.label.c_str(), step,
               key != nullptr ? " " : "", key != nullptr ? key : "", life.held.size(),
               life.in_flight != nullptr ? ", one on its way" : "");
}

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

void stop_claim_bound(PageLife& life) {
  if (life.claim_bound == 0) return;
  g_source_remove(life.claim_bound);
  life.claim_bound = 0;
}

// The hide waiting for keys, if any, no longer waiting.
std::function<void()> take_hide(PageLife& life) {
  if (life.hide_bound != 0) g_source_remove(life.hide_bound);
  life.hide_bound = 0;
  auto hide = std::move(life.hide);
  life.hide = nullptr;
  return hide;
}

// Every key has reached the page: a hide asked for meanwhile is carried out, unless keys were
// given to the page after it was asked (the page then has more text and asks again when done).
void keys_delivered(PageLife& life) {
  gtk_window_set_accept_focus(window_of(life), TRUE);
  auto hide = take_hide(life);
  trace(life, hide ? (life.keys_after_hide ? "all given; hide dropped" : "all given; hiding")
                   : "all given");
  if (hide && !life.keys_after_hide) hide();
}

void pump(PageLife& life);
void ask_for_keys(PageLife& life);

// The page has had the press given before it; or its process ended, and the press goes back at
// the head of the hold for the page's next load.
void on_key_taken(GObject* view, GAsyncResult* result, gpointer flight) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  const bool lost = error != nullptr && !g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR,
                                                         WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
  if (error != nullptr) g_error_free(error);
  PageLife* life = life_of(view);
  if (life == nullptr || life->in_flight == nullptr || life->flight != GPOINTER_TO_UINT(flight))
    return;
  GdkEvent* press = life->in_flight;
  life->in_flight = nullptr;
  if (lost || life->state != PageState::kLoaded) {
    life->held.push_front(press);
    trace(*life, "press not answered, held again:", press);
    // Until the page (or the next one, once the view learns of the end) can take keys.
    if (life->state == PageState::kLoaded) ask_for_keys(*life);
    return;
  }
  gdk_event_free(press);
  pump(*life);
}

// Gives the key to the window as if typed now (it goes to the view). A press stays in flight,
// followed by a script the view runs after it, until the page has had it: the next key waits
// for that, and a press lost with the page's process is given again to its next load.
void remember(PageLife& life, const GdkEvent* event) {
  life.given.push_back(mark_of(event));
  if (life.given.size() > 64) life.given.pop_front();
}

void give(PageLife& life, GdkEvent* event) {
  if (life.hide && event->type == GDK_KEY_PRESS) life.keys_after_hide = true;
  remember(life, event);
  life.replaying = true;
  gtk_main_do_event(event);
  life.replaying = false;
  if (event->type != GDK_KEY_PRESS) return gdk_event_free(event);
  life.in_flight = event;
  trace(life, "given:", event);
  webkit_web_view_evaluate_javascript(life.view, kKeyTakenScript, -1, nullptr, nullptr, nullptr,
                                      on_key_taken, GUINT_TO_POINTER(++life.flight));
}

// Gives the held keys, in order, while the page can take them.
void pump(PageLife& life) {
  while (!life.held.empty() && life.in_flight == nullptr && !life.settling &&
         life.state == PageState::kLoaded) {
    GdkEvent* event = life.held.front();
    life.held.pop_front();
    give(life, event);
  }
  if (life.held.empty() && life.in_flight == nullptr) keys_delivered(life);
}

// The page can take keys (or has not claimed them in time): the held ones go to it.
void hand_over_keys(PageLife& life) {
  trace(life, "page ready for keys");
  life.settling = false;
  stop_claim_bound(life);
  pump(life);
}

// Keys held for a loaded page go to it as they are after kClaimBoundMs, claimed or not.
void bound_claim(PageLife& life) {
  if (life.claim_bound != 0 || life.held.empty() || life.state != PageState::kLoaded ||
      !life.settling)
    return;
  life.claim_bound = g_timeout_add(
      kClaimBoundMs,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->claim_bound = 0;
        std::fprintf(stderr,
                     "page: the %s window's page took no keys within %u s; handing %zu "
                     "key events to it as they are\n",
                     life->watch.label.c_str(), kClaimBoundMs / 1000, life->held.size());
        life->asked++;  // its answer, should it come, counts no more
        hand_over_keys(*life);
        return G_SOURCE_REMOVE;
      },
      &life);
}

// Holds the keys until the page says it can take them. A key that reaches a page before its
// field has the focus is dropped, and the focus reaches the page's process a while after the
// view takes it (longer the busier the machine): so the page is asked, and answers once its
// field has the focus, however long that takes. No answer (the process ended meanwhile, or the
// page was left) keeps the keys for the page's next load.
void ask_for_keys(PageLife& life) {
  life.settling = true;
  bound_claim(life);
  const unsigned question = ++life.asked;
  webkit_web_view_call_async_javascript_function(
      life.view, kKeysReadyScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value != nullptr) g_object_unref(value);
        // Only an answer says the page can take keys. A question WebKit fails is none: the
        // keys then go to the page at the hold's bound. WebKit also fails a call whose pending
        // answer its collector took (while the page still waits for the focus): the page is
        // asked again.
        const bool dropped = dropped_by_collector(error);
        const bool answered = error == nullptr;
        if (error != nullptr) g_error_free(error);
        PageLife* life = life_of(view);
        if (life == nullptr || life->asked != GPOINTER_TO_UINT(data)) return;
        if (life->state != PageState::kLoaded || !life->settling) return;
        if (dropped) {
          trace(*life, "readiness question dropped by WebKit; asking again");
          return ask_for_keys(*life);
        }
        if (!answered) return trace(*life, "readiness question failed; the bound decides");
        hand_over_keys(*life);
      },
      GUINT_TO_POINTER(question));
}

// The page has loaded: the view shows and takes the window's keyboard focus (it had none while
// hidden), and the keys wait until the page can take them.
void page_loaded(PageLife& life) {
  life.state = PageState::kLoaded;
  trace(life, "page loaded");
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
  life->settling = false;
  stop_claim_bound(*life);
  if (life->in_flight != nullptr) {
    life->held.push_front(life->in_flight);
    life->in_flight = nullptr;
    ++life->flight;
  }
  if (life->watch.shares_first) gtk_widget_hide(GTK_WIDGET(life->view));
  const milliseconds pause = life->pacing.next(RestartPacing::Clock::now());
  std::fprintf(stderr, "%s\n", process_ended_line(life->watch.label, reason, pause).c_str());
  if (life->watch.shares_first) return;
  if (pause.count() == 0) return start_load(*life);
  pause_load(*life, guint(pause.count()));
}

// A key for a page that cannot take it, or typed while an earlier one is on its way, is held
// behind the others; a page that is down is loaded at once. Others are given to the page.
gboolean on_key(GtkWidget*, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || life->replaying) return FALSE;
  if (auto again = std::ranges::find(life->given, mark_of(event)); again != life->given.end()) {
    life->given.erase(again);  // WebKit's own copy of a key its page left alone
    if (event->type == GDK_KEY_PRESS) trace(*life, "passed on, not taken by the page:", event);
    return FALSE;
  }
  if (!life->holding()) {
    if (event->type != GDK_KEY_PRESS) {
      remember(*life, event);
      return FALSE;
    }
    give(*life, gdk_event_copy(event));
    return TRUE;
  }
  if (life->held.size() < kMostHeld) {
    life->held.push_back(gdk_event_copy(event));
    if (event->type == GDK_KEY_PRESS) trace(*life, "held:", event);
  } else {
    gtk_window_set_accept_focus(window_of(*life), FALSE);
  }
  if (life->state == PageState::kNotLoaded || life->state == PageState::kDown) start_load(*life);
  bound_claim(*life);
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
  if (life != nullptr) take_hide(*life);
  if (life != nullptr && life->state == PageState::kLoaded) ask_for_keys(*life);
}

void hide_after_keys(WebKitWebView* view, std::function<void()> hide) {
  PageLife* life = life_of(view);
  if (life == nullptr || (life->held.empty() && life->in_flight == nullptr)) return hide();
  take_hide(*life);
  life->hide = std::move(hide);
  life->keys_after_hide = false;
  trace(*life, "hide waits for the keys");
  // A page that does not take its keys (its process hung) does not keep the window for good.
  life->hide_bound = g_timeout_add(
      kClaimBoundMs,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->hide_bound = 0;
        auto hide = take_hide(*life);
        if (hide && !life->keys_after_hide) hide();
        return G_SOURCE_REMOVE;
      },
      life);
}

void load_page_now(WebKitWebView* view) {
  PageLife* life = life_of(view);
  if (life != nullptr && (life->state == PageState::kNotLoaded || life->state == PageState::kDown))
    start_load(*life);
}

}  // namespace brindo
