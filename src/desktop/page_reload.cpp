#include "desktop/page_reload.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/restart_pacing.h"
#include "desktop/page_view.h"
#include "desktop/press_counter.h"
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
// Answers once the page has had the key events named to it before this question (it counts
// them as they come, and first writes what it keeps of them): WebKit hands key events to the
// page one at a time, each once the page has answered the one before, so a script run after
// giving several would run before the later ones arrive.
constexpr const char* kKeysHadScript = R"(
const had = window.__brindoKeysHad;
return typeof had === 'function' ? await had() : true;)";
// Answers the number of a press once what the page did with it is kept, as far as its kept
// text goes (its storage has had every write made so far).
constexpr const char* kPressKeptScript = R"(
const kept = window.__brindoPressKept;
return typeof kept === 'function' ? await kept(press) : press;)";

// Run by the view just before a pointer press given to it: when the person made the press, as
// milliseconds since the epoch. A press held behind keys reaches the page long after it was made,
// and a busy page takes it late: what the page does with it (the row it ticks) is judged by
// what it showed when the person pressed.
constexpr const char* kPressMadeScript =
    "if (typeof window.__brindoPressMade === 'function') window.__brindoPressMade(%.0f); true";
// A press event's own time older than this is taken for one on another clock.
constexpr std::uint32_t kMostPressAgeMs = 60000;

// Answers once the page has had `presses` pointer presses and releases since it loaded (it
// counts them as they reach it): WebKit sends pointer and key events to the page through queues
// of their own, so a click waiting behind a pointer move the page is slow to take would let
// keys typed after it reach the page first.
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
// Answers the same number, focus or not, once the page has drawn what it comes back to (its
// `__brindoPlaced` says when; a busy machine has taken more than the bound to draw a list):
// the input handed over at the bound lands on what was under a held click, and skips the
// presses whose work the page's kept text already holds, as that handed over at its answer does.
constexpr const char* kPressesKeptScript = R"(
for (let i = 0; i < 200 && typeof window.__brindoPressesKept !== 'function'; i++)
  await new Promise((done) => setTimeout(done, 50));
const placed = window.__brindoPlaced;
if (typeof placed === 'function') await placed();
const kept = window.__brindoPressesKept;
return typeof kept === 'function' ? kept() : 0;)";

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

// The line's input for a window event (a copy, let go with the line's last hold of it).
Input input_of(const GdkEvent* event) {
  InputKind kind = InputKind::kScroll;
  switch (event->type) {
    case GDK_KEY_PRESS:
      kind = InputKind::kKeyPress;
      break;
    case GDK_KEY_RELEASE:
      kind = InputKind::kKeyRelease;
      break;
    // A press or release the page sees as one (a double click's own event is none: the page
    // sees its two presses).
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      kind = InputKind::kClickEdge;
      break;
    case GDK_MOTION_NOTIFY:
      kind = InputKind::kMotion;
      break;
    default:
      break;
  }
  return {kind, std::shared_ptr<void>(gdk_event_copy(event), [](void* copy) {
            gdk_event_free(static_cast<GdkEvent*>(copy));
          })};
}

GdkEvent* event_of(const Input& input) { return static_cast<GdkEvent*>(input.event.get()); }

struct PageLife {
  explicit PageLife(PageWatch page) : watch(std::move(page)) {}

  WebKitWebView* view = nullptr;
  PageWatch watch;
  RestartPacing pacing{kReloadPacing};
  guint pending_load = 0;  // the load after a pause
  // Numbers go on from one start of the program to the next (the page keeps them across).
  PressCounter presses{watch.presses};
  InputLine line{[this] { return presses.next(std::uint64_t(g_get_real_time())); }};
  std::array<guint, 4> timers{};  // the line's timers, by Timer
  std::deque<KeyMark> given;      // the latest keys given to the view
  bool replaying = false;         // an event is going through the window again
  bool idle = true;               // nothing was held or on its way when the line last ran
  std::function<void()> hide;     // the latest hide asked for while input was on its way
  std::vector<std::function<void()>> given_waits;  // run once all input has reached the page

  ~PageLife() {
    for (guint source : timers) {
      if (source != 0) g_source_remove(source);
    }
    if (pending_load != 0) g_source_remove(pending_load);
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
               life.line.held(), life.line.idle() ? "" : ", some on their way");
}

PageLife* life_of(gpointer view) {
  return static_cast<PageLife*>(g_object_get_data(G_OBJECT(view), kLifeKey));
}

GtkWindow* window_of(const PageLife& life) {
  return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(life.view)));
}

void stop_source(guint& source) {
  if (source == 0) return;
  g_source_remove(source);
  source = 0;
}

void run(PageLife& life, LineActions actions);

void start_load(PageLife& life) {
  stop_source(life.pending_load);
  trace(life, "loading the page");
  load_app_page(life.view, life.watch.page);
}

void pause_load(PageLife& life, guint ms) {
  life.pending_load = g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      +[](gpointer data) -> gboolean {
        auto* life = static_cast<PageLife*>(data);
        life->pending_load = 0;
        run(*life, life->line.load_asked());
        return G_SOURCE_REMOVE;
      },
      &life, nullptr);
}

// Tells the page when the person made the pointer press `event`, by the event's own time, where
// the window system's clock is the monotonic one (as WebKit takes it too); the page goes by its
// own time stamp otherwise. Goes just before the press, so that the page has it when the press
// comes.
void tell_press_made(const PageLife& life, const GdkEvent* event) {
  if (event->type != GDK_BUTTON_PRESS || event->button.time == GDK_CURRENT_TIME) return;
  const gint64 now_us = g_get_monotonic_time();
  const std::uint32_t age_ms = std::uint32_t(now_us / 1000) - event->button.time;
  if (age_ms >= kMostPressAgeMs) return;
  trace(life, "press made this many ms ago:", nullptr, age_ms);
  char script[160];
  std::snprintf(script, sizeof script, kPressMadeScript,
                double(g_get_real_time()) / 1000 - double(age_ms));
  webkit_web_view_evaluate_javascript(life.view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// Gives the events to the window as if made now (they go to the view). Key events are
// preceded by one script that names their presses' numbers, in order, and how many events come
// (`__brindoGiving`): the page makes each number its latest as its press arrives. The script
// reaches the page before these keys, and may reach it before keys given earlier that WebKit
// still holds (it hands the page one key at a time): the page queues the numbers behind theirs.
void give(PageLife& life, const std::vector<Input>& inputs) {
  std::string presses;
  std::size_t keys = 0;
  for (const Input& input : inputs) {
    if (!input.is_key()) continue;
    ++keys;
    if (input.kind != InputKind::kKeyPress) continue;
    presses += (presses.empty() ? "" : ",") + std::to_string(input.press);
  }
  if (keys > 0) {
    const std::string script =
        "if (typeof window.__brindoGiving === 'function') "
        "window.__brindoGiving([" +
        presses + "], " + std::to_string(keys) + "); true";
    webkit_web_view_evaluate_javascript(life.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  for (const Input& input : inputs) {
    GdkEvent* event = event_of(input);
    if (input.is_key()) {
      life.given.push_back(mark_of(event));
      // WebKit hands back a copy of each key its page left alone, each once the page has had
      // it: the marks of every key on its way are kept until then.
      while (life.given.size() > 64 + life.line.on_way()) life.given.pop_front();
      trace(life, "given:", event, input.press);
    } else if (input.kind == InputKind::kClickEdge) {
      trace(life, "given:", event);
      tell_press_made(life, event);
    }
    life.replaying = true;
    gtk_main_do_event(event);
    life.replaying = false;
  }
}

// How a script call that ended in `error` (or not) answered.
Reply reply_of(JSCValue* value, GError* error) {
  if (error != nullptr) {
    if (dropped_by_collector(error)) return {Reply::How::kDropped};
    return {Reply::How::kLost};
  }
  return {Reply::How::kAnswered,
          value != nullptr && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0};
}

// The line's question whose answer comes back to it (dropped when the view went first).
struct Asked {
  Question question;
  unsigned serial;
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const Reply reply = reply_of(value, error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  const Asked question = *asked;
  delete asked;
  PageLife* life = life_of(view);
  if (life == nullptr) return;
  if (question.question == Question::kTaken && reply.how == Reply::How::kLost) {
    trace(*life, "keys not answered; held again");
  }
  if (question.question == Question::kReady && reply.how != Reply::How::kAnswered) {
    trace(*life, reply.how == Reply::How::kDropped
                     ? "readiness question dropped by WebKit"
                     : "readiness question failed; the bound decides");
  }
  run(*life, life->line.answered(question.question, question.serial, reply));
}

void ask(PageLife& life, const line::Ask& question) {
  const char* script = kKeysReadyScript;
  GVariant* args = nullptr;
  if (question.question == Question::kPressesKept) script = kPressesKeptScript;
  if (question.question == Question::kTaken) script = kKeysHadScript;
  if (question.question == Question::kSeen || question.question == Question::kKept) {
    const bool seen = question.question == Question::kSeen;
    const char* name = seen ? "presses" : "press";
    script = seen ? kPointerSeenScript : kPressKeptScript;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", name, g_variant_new_double(double(question.number)));
    args = g_variant_builder_end(&builder);
  }
  webkit_web_view_call_async_javascript_function(life.view, script, -1, args, nullptr, nullptr,
                                                 nullptr, on_answer,
                                                 new Asked{question.question, question.serial});
}

void on_bound(PageLife& life, Timer timer) {
  life.timers[std::size_t(timer)] = 0;
  if (timer == Timer::kClaim) {
    std::fprintf(stderr,
                 "page: the %s window's page took no keys within %lld s; handing %zu "
                 "input events to it as they are once it is drawn\n",
                 life.watch.label.c_str(), static_cast<long long>(kKeyClaimBound.count() / 1000),
                 life.line.held());
  } else if (timer == Timer::kGiven) {
    std::fprintf(stderr, "page: the %s window's page did not take its input in time\n",
                 life.watch.label.c_str());
  }
  run(life, life.line.bound(timer));
}

template <Timer kTimer>
gboolean bound_reached(gpointer data) {
  on_bound(*static_cast<PageLife*>(data), kTimer);
  return G_SOURCE_REMOVE;
}

void arm(PageLife& life, Timer timer, milliseconds after) {
  guint& source = life.timers[std::size_t(timer)];
  stop_source(source);
  // By Timer, in its order.
  constexpr GSourceFunc kReached[] = {bound_reached<Timer::kClaim>, bound_reached<Timer::kPointer>,
                                      bound_reached<Timer::kHide>, bound_reached<Timer::kGiven>};
  source = g_timeout_add(guint(after.count()), kReached[std::size_t(timer)], &life);
}

// Whether a hide asked for while keys were on their way is still to be carried out when keys
// were given to the page after it (the page then has more text and asks again when done): only
// when the window has lost the focus meanwhile (the person left it, and nothing they type will
// make the page ask again).
void hide(PageLife& life, const line::Hide& what) {
  auto hide = std::exchange(life.hide, nullptr);
  const bool stands = !what.only_if_left || !gtk_window_is_active(window_of(life));
  trace(life, stands ? "hiding" : "hide dropped");
  if (hide && stands) hide();
}

// Carries out the line's actions in their order.
void run(PageLife& life, LineActions actions) {
  // What a window test reads in the trace: the input held or on its way has all been given.
  const bool given = life.line.idle() && !std::exchange(life.idle, true);
  if (given) trace(life, "all given");
  for (LineAction& action : actions) {
    std::visit(
        [&](auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, line::Give>) {
            give(life, a.inputs);
          } else if constexpr (std::is_same_v<A, line::Ask>) {
            ask(life, a);
          } else if constexpr (std::is_same_v<A, line::Hide>) {
            hide(life, a);
          } else if constexpr (std::is_same_v<A, line::Load>) {
            start_load(life);
          } else if constexpr (std::is_same_v<A, line::Arm>) {
            arm(life, a.timer, a.after);
          } else if constexpr (std::is_same_v<A, line::Disarm>) {
            stop_source(life.timers[std::size_t(a.timer)]);
          } else if constexpr (std::is_same_v<A, line::AcceptFocus>) {
            gtk_window_set_accept_focus(window_of(life), a.accept ? TRUE : FALSE);
          } else if constexpr (std::is_same_v<A, line::InputGiven>) {
            for (auto& done : std::exchange(life.given_waits, {})) done();
          }
        },
        action);
  }
  if (!life.line.idle()) life.idle = false;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  constexpr const char* kEvents[] = {"load started", "load redirected", "load committed",
                                     "load finished"};
  trace(*life, kEvents[std::min<int>(event, 3)]);
  // The page loads again of its own accord (a reload): the keys wait for it as for any load.
  if (event == WEBKIT_LOAD_STARTED) run(*life, life->line.load_started());
  if (event != WEBKIT_LOAD_FINISHED || life->line.state() != PageState::kLoading) return;
  // The page has loaded: the view shows and takes the window's keyboard focus (it had none
  // while hidden), and the keys wait until the page can take them.
  life->pacing.up(RestartPacing::Clock::now());
  if (life->watch.shares_first) {
    gtk_widget_show(GTK_WIDGET(life->view));
    gtk_widget_grab_focus(GTK_WIDGET(life->view));
  }
  trace(*life, "page loaded");
  run(*life, life->line.loaded());
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* life = static_cast<PageLife*>(data);
  run(*life, life->line.ended());
  if (life->watch.shares_first) gtk_widget_hide(GTK_WIDGET(life->view));
  const milliseconds pause = life->pacing.next(RestartPacing::Clock::now());
  std::fprintf(stderr, "%s\n", process_ended_line(life->watch.label, reason, pause).c_str());
  if (life->watch.shares_first) return;
  if (pause.count() == 0) return run(*life, life->line.load_asked());
  pause_load(*life, guint(pause.count()));
}

// A key goes into the line, but WebKit's own copy of a key its page left alone, which passes on.
gboolean on_key(GtkWidget*, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || life->replaying) return FALSE;
  if (auto again = std::ranges::find(life->given, mark_of(event)); again != life->given.end()) {
    life->given.erase(again);
    if (event->type == GDK_KEY_PRESS) trace(*life, "passed on, not taken by the page:", event);
    return FALSE;
  }
  const std::size_t before = life->line.held();
  run(*life, life->line.typed(input_of(event)));
  if (life->line.held() > before) trace(*life, "held:", event);
  return TRUE;
}

// A pointer event in the view waits behind what is held or on its way, and goes over in order;
// with nothing held it goes straight to the view. A press in the window (the view hidden, its
// page down) loads the page at once.
gboolean on_pointer(GtkWidget* widget, GdkEvent* event, gpointer view) {
  PageLife* life = life_of(view);
  if (life == nullptr || life->replaying) return FALSE;
  bool pass = false;
  const std::size_t before = life->line.held();
  run(*life, life->line.pointer(input_of(event), widget == GTK_WIDGET(life->view), pass));
  if (life->line.held() > before && event->type != GDK_MOTION_NOTIFY) trace(*life, "held:", event);
  if (pass && widget == GTK_WIDGET(life->view)) tell_press_made(*life, event);
  return pass ? FALSE : TRUE;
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
  auto* life = new PageLife(std::move(watch));
  life->view = view;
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
  if (life == nullptr) return;
  life->hide = nullptr;
  run(*life, life->line.shown());
}

void hide_after_keys(WebKitWebView* view, std::function<void()> hide) {
  PageLife* life = life_of(view);
  if (life == nullptr) return hide();
  life->hide = std::move(hide);
  if (!life->line.idle()) trace(*life, "hide waits for the keys");
  run(*life, life->line.hide_asked());
}

void after_input_given(WebKitWebView* view, std::chrono::milliseconds bound,
                       std::function<void()> done) {
  PageLife* life = view != nullptr ? life_of(view) : nullptr;
  if (life == nullptr || life->line.idle()) return done();
  life->given_waits.push_back(std::move(done));
  trace(*life, "waiting for the input to reach the page");
  run(*life, life->line.wait_given(bound));
}

void load_page_now(WebKitWebView* view) {
  PageLife* life = life_of(view);
  if (life != nullptr) run(*life, life->line.load_asked());
}

}  // namespace brindo
