#include "desktop/page_reload.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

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
// Key events given to a page and not yet known kept by it, at most: a page that never says so
// (its process hung) does not grow the list for good.
constexpr std::size_t kMostUnkept = 512;
constexpr guint kClaimBoundMs = guint(kKeyClaimBound.count());
// Run by the view after a key event given to it: its answer tells that the page has had it.
constexpr const char* kKeyTakenScript = "true";
// Run by the view before a key press given to it: the press's number, which the page keeps
// with the text it keeps, so that a press given again after its process died is known.
constexpr const char* kPressNumberScript =
    "if (typeof window.__brindoPressing === 'function') window.__brindoPressing(%.0f); true";
// Answers the number of a press once what the page did with it is kept, as far as its kept
// text goes (its storage has had every write made so far).
constexpr const char* kPressKeptScript = R"(
const kept = window.__brindoPressKept;
return typeof kept === 'function' ? await kept(press) : press;)";

// A pointer press or release given to the view: the keys typed after it wait until the page has
// had it. WebKit sends pointer and key events to the page through queues of their own, so a
// click waiting behind a pointer move the page is slow to take lets keys typed after it reach
// the page first. The page counts the presses and releases it has had since it loaded and
// answers once it has had `presses`; one that does not answer within kPointerBoundMs (its
// process hung) has the keys anyway.
constexpr guint kPointerBoundMs = 12000;
constexpr const char* kPointerSeenScript = R"(
const seen = window.__brindoPointerSeen;
return typeof seen === 'function' ? await seen(presses) : true;)";

// Resolves once the page can take keys: when its own `__brindoKeysReady` says so (a field of
// the page has the focus), else once its document has the focus. Waits as long as that takes.
// Answers the number of the latest press whose work its kept text holds (0: none). The view
// has been seen to say its page loaded before the page's script had run, its answer then 0 and
// the presses its kept text held given again: the question waits for the script (10 s at most).
constexpr const char* kKeysReadyScript = R"(
for (let i = 0; i < 200 && typeof window.__brindoPressesKept !== 'function'; i++)
  await new Promise((done) => setTimeout(done, 50));
const ready = window.__brindoKeysReady;
if (typeof ready === 'function') await ready();
else while (!document.hasFocus()) await new Promise((done) => setTimeout(done, 50));
const kept = window.__brindoPressesKept;
return typeof kept === 'function' ? kept() : 0;)";
// Answers the same number at once, focus or not: keys handed over at the bound skip the presses
// whose work the page's kept text already holds, as those handed over at its answer do.
constexpr const char* kPressesKeptScript = R"(
for (let i = 0; i < 200 && typeof window.__brindoPressesKept !== 'function'; i++)
  await new Promise((done) => setTimeout(done, 50));
const kept = window.__brindoPressesKept;
return typeof kept === 'function' ? kept() : 0;)";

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

bool is_key(const GdkEvent* event) {
  return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
}

// A press or release the page sees as one (a double click's own event is none: the page sees
// its two presses).
bool is_click_edge(const GdkEvent* event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE;
}

// An input event on its way to the page, with the number of the key press it is or follows
// (0: a pointer event, or one never given yet).
struct Queued {
  GdkEvent* event = nullptr;
  std::uint64_t press = 0;
};

struct PageLife {
  WebKitWebView* view = nullptr;
  PageWatch watch;
  PageState state = PageState::kNotLoaded;
  RestartPacing pacing{kReloadPacing};
  guint pending_load = 0;        // the load after a pause
  std::deque<Queued> held;       // input waiting for the page, in the order made
  bool settling = false;         // loaded; the keys wait until the page says it can take them
  Queued on_way;                 // the key event given to the view, until the page has had it
  unsigned flight = 0;           // counts the key events given; older answers count no more
  std::deque<Queued> unkept;     // key events the page had, not yet known kept with its text
  std::uint64_t last_press;      // the number of the latest press given (from the clock at start)
  std::deque<KeyMark> given;     // the latest keys given to the view
  bool replaying = false;        // an event is going through the window again
  unsigned asked = 0;            // the latest readiness question; older answers count no more
  guint claim_bound = 0;         // gives the keys as they are once no page claimed them in time
  std::function<void()> hide;    // a hide asked for while keys were on their way to the page
  bool keys_after_hide = false;  // a key was given to the page after that hide was asked for
  guint hide_bound = 0;          // carries that hide out if the keys take too long
  std::vector<std::function<void()>> given_waits;  // run once all input has reached the page
  guint given_bound = 0;                           // runs them if that takes too long
  unsigned pointers = 0;       // pointer presses and releases given since its page loaded
  bool pointing = false;       // the keys wait until the page has had the latest of them
  unsigned pointer_asked = 0;  // the latest such question; older answers count no more
  guint pointer_bound = 0;     // gives the keys anyway if the page does not answer

  // Numbers go on from one start of the program to the next (the page keeps them across).
  PageLife() : last_press(std::uint64_t(g_get_real_time())) {}

  ~PageLife() {
    for (guint source : {pending_load, claim_bound, hide_bound, pointer_bound, given_bound}) {
      if (source != 0) g_source_remove(source);
    }
    if (on_way.event != nullptr) gdk_event_free(on_way.event);
    for (const Queued& q : held) gdk_event_free(q.event);
    for (const Queued& q : unkept) gdk_event_free(q.event);
  }

  // Whether a pointer event made now must wait behind others.
  bool holding_pointer() const { return on_way.event != nullptr || !held.empty(); }
  // Whether a key typed now must wait behind others or for the page.
  bool holding_key() const {
    return holding_pointer() || settling || pointing || state != PageState::kLoaded;
  }
};

// With BRINDO_TRACE_KEYS set, each step of the input line goes to standard error: what a window
// test prints when typed text went missing.
void trace(const PageLife& life, const char* step, const GdkEvent* event = nullptr,
           std::uint64_t press = 0) {
  static const bool on = g_getenv("BRINDO_TRACE_KEYS") != nullptr;
  if (!on) return;
  const char* what = nullptr;
  if (event != nullptr) what = is_key(event) ? gdk_keyval_name(event->key.keyval) : "pointer";
  const char* edge = event != nullptr && event->type == GDK_KEY_RELEASE ? " up" : "";
  std::fprintf(stderr, "keys: %lld %s %s%s%s%s #%llu (held %zu%s)\n",
               static_cast<long long>(g_get_monotonic_time() / 1000 % 1000000),
               life.watch.label.c_str(), step, what != nullptr ? " " : "",
               what != nullptr ? what : "", edge, static_cast<unsigned long long>(press % 100000),
               life.held.size(), life.on_way.event != nullptr ? ", one on its way" : "");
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

void stop_source(guint& source) {
  if (source == 0) return;
  g_source_remove(source);
  source = 0;
}

// The hide waiting for keys, if any, no longer waiting.
std::function<void()> take_hide(PageLife& life) {
  stop_source(life.hide_bound);
  auto hide = std::move(life.hide);
  life.hide = nullptr;
  return hide;
}

// What waited for all input to reach the page runs (it has, or it took too long).
void run_given_waits(PageLife& life) {
  stop_source(life.given_bound);
  for (auto& done : std::exchange(life.given_waits, {})) done();
}

// Whether a hide asked for while keys were on their way is still to be carried out: not when
// keys were given to the page after it (the page then has more text and asks again when done),
// unless the window has lost the focus meanwhile: the person left it, and nothing they type will
// make the page ask again.
bool hide_stands(const PageLife& life) {
  return !life.keys_after_hide || !gtk_window_is_active(window_of(life));
}

// Everything held has reached the page: a hide asked for meanwhile is carried out if it stands.
void keys_delivered(PageLife& life) {
  gtk_window_set_accept_focus(window_of(life), TRUE);
  run_given_waits(life);
  auto hide = take_hide(life);
  const bool stands = hide && hide_stands(life);
  trace(life, hide ? (stands ? "all given; hiding" : "all given; hide dropped") : "all given");
  if (stands) hide();
}

void pump(PageLife& life);
void ask_for_keys(PageLife& life);

// The page has kept what it did with the presses up to `press`: they are not given again.
void forget_kept(PageLife& life, std::uint64_t press) {
  while (!life.unkept.empty() && life.unkept.front().press <= press) {
    gdk_event_free(life.unkept.front().event);
    life.unkept.pop_front();
  }
}

void ask_kept(PageLife& life, std::uint64_t press) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "press", g_variant_new_double(double(press)));
  webkit_web_view_call_async_javascript_function(
      life.view, kPressKeptScript, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value == nullptr) return;  // the page ended first: its presses stay unkept
        const bool number = jsc_value_is_number(value);
        const double kept = number ? jsc_value_to_double(value) : 0;
        g_object_unref(value);
        PageLife* life = life_of(view);
        if (life != nullptr && number && kept > 0) forget_kept(*life, std::uint64_t(kept));
      },
      nullptr);
}

// The page has had the key event given before; or its process ended, and the event goes back at
// the head of the line for the page's next load.
void on_key_taken(GObject* view, GAsyncResult* result, gpointer flight) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  const bool lost = error != nullptr && !g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR,
                                                         WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
  if (error != nullptr) g_error_free(error);
  PageLife* life = life_of(view);
  if (life == nullptr || life->on_way.event == nullptr || life->flight != GPOINTER_TO_UINT(flight))
    return;
  const Queued taken = life->on_way;
  life->on_way = {};
  if (lost || life->state != PageState::kLoaded) {
    life->held.push_front(taken);
    trace(*life, "key not answered, held again:", taken.event, taken.press);
    // Until the page (or the next one, once the view learns of the end) can take keys.
    if (life->state == PageState::kLoaded) ask_for_keys(*life);
    return;
  }
  // Kept until the page says its kept text holds what the press did: a process that ends
  // before its storage has had the text takes it along, and the press is given again.
  life->unkept.push_back(taken);
  if (life->unkept.size() > kMostUnkept) {
    gdk_event_free(life->unkept.front().event);
    life->unkept.pop_front();
  }
  if (taken.event->type == GDK_KEY_PRESS) ask_kept(*life, taken.press);
  pump(*life);
}

void remember(PageLife& life, const GdkEvent* event) {
  life.given.push_back(mark_of(event));
  if (life.given.size() > 64) life.given.pop_front();
}

// The keys no longer wait for a pointer press (the page has had it, or is not waited for).
void stop_pointing(PageLife& life) {
  stop_source(life.pointer_bound);
  life.pointer_asked++;  // an answer still on its way counts no more
  life.pointing = false;
}

void pointer_had(PageLife& life) {
  if (!life.pointing) return;
  stop_pointing(life);
  trace(life, "the page has had the pointer press");
  pump(life);
}

// A pointer press or release went to the view: the keys made from now on wait until the page
// has had it.
void wait_for_pointer(PageLife& life) {
  if (life.state != PageState::kLoaded) return;
  stop_source(life.pointer_bound);
  life.pointing = true;
  const unsigned question = ++life.pointer_asked;
  life.pointer_bound = g_timeout_add(
      kPointerBoundMs,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->pointer_bound = 0;
        pointer_had(*life);
        return G_SOURCE_REMOVE;
      },
      &life);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "presses", g_variant_new_uint32(++life.pointers));
  webkit_web_view_call_async_javascript_function(
      life.view, kPointerSeenScript, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value != nullptr) g_object_unref(value);
        PageLife* life = life_of(view);
        if (life != nullptr && life->pointer_asked == GPOINTER_TO_UINT(data)) pointer_had(*life);
      },
      GUINT_TO_POINTER(question));
}

// Gives the event to the window as if made now (it goes to the view). A key event stays on its
// way, followed by a script the view runs after it, until the page has had it: what comes next
// waits for that (WebKit then has no key of its own waiting, so the press's number, set by a
// script just before it, is the page's when the press arrives), and a key lost with the page's
// process is given again to its next load. A pointer press or release makes the keys after it
// wait until the page has had it.
void give(PageLife& life, Queued q) {
  GdkEvent* event = q.event;
  if (event->type == GDK_KEY_PRESS) {
    if (life.hide) life.keys_after_hide = true;
    if (q.press == 0) q.press = ++life.last_press;
    char script[160];
    std::snprintf(script, sizeof script, kPressNumberScript, double(q.press));
    webkit_web_view_evaluate_javascript(life.view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  } else if (event->type == GDK_KEY_RELEASE && q.press == 0) {
    q.press = life.last_press;
  }
  if (is_key(event)) remember(life, event);
  life.replaying = true;
  gtk_main_do_event(event);
  life.replaying = false;
  if (!is_key(event)) {
    if (is_click_edge(event)) wait_for_pointer(life);
    return gdk_event_free(event);
  }
  life.on_way = q;
  trace(life, "given:", event, q.press);
  webkit_web_view_evaluate_javascript(life.view, kKeyTakenScript, -1, nullptr, nullptr, nullptr,
                                      on_key_taken, GUINT_TO_POINTER(++life.flight));
}

// Gives the held events, in order, while the page can take them: a pointer event once the page
// is loaded, a key once it also says it can take keys and has had the pointer presses before.
void pump(PageLife& life) {
  while (!life.held.empty() && life.on_way.event == nullptr && life.state == PageState::kLoaded) {
    const Queued next = life.held.front();
    if (is_key(next.event) && (life.settling || life.pointing)) break;
    life.held.pop_front();
    give(life, next);
  }
  if (life.held.empty() && life.on_way.event == nullptr) keys_delivered(life);
}

// The page can take keys (or has not claimed them in time): the held ones go to it, but for
// those given before to a page that ended and whose work the page's kept text already holds
// (presses up to `kept`).
void hand_over_keys(PageLife& life, std::uint64_t kept = 0) {
  trace(life, "page ready for keys, kept up to", nullptr, kept);
  life.settling = false;
  stop_source(life.claim_bound);
  if (kept > 0) {
    std::erase_if(life.held, [&](const Queued& q) {
      const bool had = q.press != 0 && q.press <= kept;
      if (had) gdk_event_free(q.event);
      return had;
    });
  }
  pump(life);
}

// The keys go to a page that has not claimed them: once it has said up to which press its kept
// text holds (a question that fails, its process alive, hands them over as they are). Its
// answer to the readiness question, should it come, counts no more.
void hand_over_unclaimed(PageLife& life) {
  const unsigned question = ++life.asked;
  webkit_web_view_call_async_javascript_function(
      life.view, kPressesKeptScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr);
        const double kept =
            value != nullptr && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
        if (value != nullptr) g_object_unref(value);
        PageLife* life = life_of(view);
        if (life == nullptr || life->asked != GPOINTER_TO_UINT(data)) return;
        if (life->state != PageState::kLoaded || !life->settling) return;
        hand_over_keys(*life, kept > 0 ? std::uint64_t(kept) : 0);
      },
      GUINT_TO_POINTER(question));
}

// Keys held for a loaded page go to it as they are after kClaimBoundMs, claimed or not: counted
// from the load, or from the first key held after it (pointer events held alone go at the load).
void bound_claim(PageLife& life) {
  const bool keys = std::ranges::any_of(life.held, [](const Queued& q) { return is_key(q.event); });
  if (life.claim_bound != 0 || !keys || life.state != PageState::kLoaded || !life.settling) return;
  life.claim_bound = g_timeout_add(
      kClaimBoundMs,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->claim_bound = 0;
        std::fprintf(stderr,
                     "page: the %s window's page took no keys within %u s; handing %zu "
                     "input events to it as they are\n",
                     life->watch.label.c_str(), kClaimBoundMs / 1000, life->held.size());
        hand_over_unclaimed(*life);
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
        const double kept =
            value != nullptr && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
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
        hand_over_keys(*life, kept > 0 ? std::uint64_t(kept) : 0);
      },
      GUINT_TO_POINTER(question));
}

// The page has loaded: the view shows and takes the window's keyboard focus (it had none while
// hidden), and the keys wait until the page can take them.
void page_loaded(PageLife& life) {
  life.state = PageState::kLoaded;
  life.pointers = 0;
  trace(life, "page loaded");
  life.pacing.up(RestartPacing::Clock::now());
  if (life.watch.shares_first) {
    gtk_widget_show(GTK_WIDGET(life.view));
    gtk_widget_grab_focus(GTK_WIDGET(life.view));
  }
  ask_for_keys(life);
  pump(life);  // the pointer events held before the first key
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  constexpr const char* kEvents[] = {"load started", "load redirected", "load committed",
                                     "load finished"};
  trace(*life, kEvents[std::min<int>(event, 3)]);
  // The page loads again of its own accord (a reload): the keys wait for it as for any load.
  if (event == WEBKIT_LOAD_STARTED && life->state == PageState::kLoaded) {
    life->state = PageState::kLoading;
  }
  if (event == WEBKIT_LOAD_FINISHED && life->state == PageState::kLoading) page_loaded(*life);
}

// The key events the page had and had not kept, and the one on its way, go back at the head of
// the line, in order, each with its number: the next page is given those its kept text lacks.
void hold_unkept_again(PageLife& life) {
  if (life.on_way.event != nullptr) {
    life.held.push_front(life.on_way);
    life.on_way = {};
    ++life.flight;
  }
  while (!life.unkept.empty()) {
    life.held.push_front(life.unkept.back());
    life.unkept.pop_back();
  }
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  life->state = PageState::kDown;
  life->settling = false;
  stop_source(life->claim_bound);
  stop_pointing(*life);
  hold_unkept_again(*life);
  if (life->watch.shares_first) gtk_widget_hide(GTK_WIDGET(life->view));
  const milliseconds pause = life->pacing.next(RestartPacing::Clock::now());
  std::fprintf(stderr, "%s\n", process_ended_line(life->watch.label, reason, pause).c_str());
  if (life->watch.shares_first) return;
  if (pause.count() == 0) return start_load(*life);
  pause_load(*life, guint(pause.count()));
}

// Queues the event behind the others; a page that is down is loaded at once.
void hold(PageLife& life, const GdkEvent* event) {
  if (life.held.size() < kMostHeldInput) {
    life.held.push_back({gdk_event_copy(event), 0});
    if (event->type != GDK_MOTION_NOTIFY) trace(life, "held:", event);
  } else {
    gtk_window_set_accept_focus(window_of(life), FALSE);
  }
  if (life.state == PageState::kNotLoaded || life.state == PageState::kDown) start_load(life);
  bound_claim(life);
}

// A key for a page that cannot take it, or typed while something before it is still held or on
// its way, is held behind the others. Others are given to the page.
gboolean on_key(GtkWidget*, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || life->replaying) return FALSE;
  if (auto again = std::ranges::find(life->given, mark_of(event)); again != life->given.end()) {
    life->given.erase(again);  // WebKit's own copy of a key its page left alone
    if (event->type == GDK_KEY_PRESS) trace(*life, "passed on, not taken by the page:", event);
    return FALSE;
  }
  if (!life->holding_key()) {
    give(*life, {gdk_event_copy(event), 0});
    return TRUE;
  }
  hold(*life, event);
  return TRUE;
}

// A pointer event in the view waits behind what is held or on its way, and goes over in order;
// with nothing held it goes straight to the view. A press in the window (the view hidden, its
// page down) loads the page at once.
gboolean on_pointer(GtkWidget* widget, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || life->replaying) return FALSE;
  if (event->type == GDK_BUTTON_PRESS && life->state == PageState::kDown) start_load(*life);
  if (widget != GTK_WIDGET(life->view)) return FALSE;
  if (!life->holding_pointer()) {
    if (is_click_edge(event)) wait_for_pointer(*life);
    return FALSE;
  }
  hold(*life, event);
  return TRUE;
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
  // Pointer events reach the view (before its own handlers), or the window while the view is
  // hidden.
  for (const char* signal :
       {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"}) {
    g_signal_connect_object(view, signal, G_CALLBACK(on_pointer), view, GConnectFlags(0));
  }
  g_signal_connect_object(window, "button-press-event", G_CALLBACK(on_pointer), view,
                          GConnectFlags(0));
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
  if (life == nullptr || (life->held.empty() && life->on_way.event == nullptr)) return hide();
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
        if (hide && hide_stands(*life)) hide();
        return G_SOURCE_REMOVE;
      },
      life);
}

void after_input_given(WebKitWebView* view, std::chrono::milliseconds bound,
                       std::function<void()> done) {
  PageLife* life = view != nullptr ? life_of(view) : nullptr;
  if (life == nullptr || (life->held.empty() && life->on_way.event == nullptr)) return done();
  life->given_waits.push_back(std::move(done));
  trace(*life, "waiting for the input to reach the page");
  if (life->given_bound != 0) return;
  life->given_bound = g_timeout_add(
      guint(bound.count()),
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->given_bound = 0;
        std::fprintf(stderr, "page: the %s window's page did not take its input in time\n",
                     life->watch.label.c_str());
        run_given_waits(*life);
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
