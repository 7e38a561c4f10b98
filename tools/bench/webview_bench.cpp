// A page benchmark run by hand in the real WebKitGTK window: the program's own shell, desktop
// platform and embedded page over the database given (as a test instance, BRINDO_DB), on a
// display (tools/bench/webview_bench.sh runs it under Xvfb). It prints:
// - start: the process start to the main window mapped, and to the main pane drawn (Home's
//   cards or a list, in the frame after they appear);
// - every sidebar view (the fixed lists, the biggest project and context, a search), clicked
//   in turn for several rounds: the click to the frame that shows the view's list, timed in
//   the page, beside the backend's share (the commands that ran meanwhile, timed here);
// - the round trip of the sidebar and the longest lists as the page sees it, beside the
//   command's own run;
// - ticks in Next: the click to the ticking frame, and to the frame without the row (less the
//   page's own 700 ms wait), and whether the row showed unticked again in between;
// - after every round and three quiet seconds, the memory of this process (resident, proportional,
// anonymous; the
//   malloc heap in use and free; SQLite's own) and of the web view's processes.
// Page times come from the page's clock (performance.now()): a probe script runs in the page
// before its own scripts (and adds nothing else to the page's environment); "drawn" is a task
// queued from the animation frame after the change, which runs once that frame's style, layout and
// paint are done.
//
//   tools/bench/webview_bench.sh BUILD_DIR [TASKS...]       (builds the databases, runs both)
//   tests/desktop/run_under_xvfb.sh BUILD_DIR/tools/bench/brindo_bench_webview DB [--rounds N]
//       [--ticks N] [--start-only] [--trace] [--smaps FILE]
// (BENCH_VERBOSE=1 prints every visit as it ends; --trace prints the page's load steps and the
// commands up to the main pane; --smaps copies this process's memory map, /proc/self/smaps, to FILE
// at the end.)

#include <gtk/gtk.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "desktop/desktop_platform.h"
#include "page/web_assets.h"
#include "shell/app_config.h"
#include "shell/backups.h"
#include "shell/process_memory.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"
#include "shell/sync_backend.h"

namespace brindo::bench {
namespace {

using Clock = std::chrono::steady_clock;

double wall_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// When this process started, on the wall clock in milliseconds: its start time since boot
// (from /proc) set against the boot clock now.
double process_start_wall_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const double start_since_boot_ms = std::stod(field) * 1e3 / double(sysconf(_SC_CLK_TCK));
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double boot_ms = double(boot.tv_sec) * 1e3 + double(boot.tv_nsec) / 1e6;
  return wall_ms() - (boot_ms - start_since_boot_ms);
}

// --- Memory ---------------------------------------------------------------------------------

struct Memory {
  long rss_kb = 0, pss_kb = 0, anon_kb = 0;
};

Memory memory_of(int pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Rss:" || key == "Pss:" || key == "Anonymous:") {
      in >> value >> unit;
      if (key == "Rss:") m.rss_kb = value;
      if (key == "Pss:") m.pss_kb = value;
      if (key == "Anonymous:") m.anon_kb = value;
    } else {
      in.ignore(1 << 16, '\n');
    }
  }
  return m;
}

std::string process_name(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

int parent_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string state;
  int parent = 0;
  fields >> state >> parent;
  return parent;
}

// The processes below this one: WebKit's web and network processes (and their helpers).
std::vector<int> descendants() {
  std::map<int, int> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    parents[std::stoi(name)] = parent_of(std::stoi(name));
  }
  std::vector<int> found{getpid()};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [pid, parent] : parents) {
      if (parent == found[i]) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

std::string mib(long kb) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(kb) / 1024.0);
  return text;
}

// --- Figures --------------------------------------------------------------------------------

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t rank = std::size_t(std::ceil(p * double(values.size()))) - 1;
  return values[std::min(rank, values.size() - 1)];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// The page's side: helpers every step uses, and the start report, injected before the page's
// own scripts at every load of the main window's page.
constexpr const char* kProbe = R"js((() => {
  const b = {};
  window.__bench = b;
  // Resolves once the frame that shows the document as it is now has been made: an animation
  // frame callback runs just before that frame's style, layout and paint, a task queued from
  // it right after them.
  b.drawn = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // Resolves with test()'s first true value, looked at after every change of the document.
  b.until = (test, timeout = 120000) =>
    new Promise((resolve, reject) => {
      const first = test();
      if (first) return resolve(first);
      const timer = setTimeout(() => {
        observer.disconnect();
        reject(new Error('timed out'));
      }, timeout);
      const observer = new MutationObserver(() => {
        const found = test();
        if (!found) return;
        observer.disconnect();
        clearTimeout(timer);
        resolve(found);
      });
      observer.observe(document, { subtree: true, childList: true, attributes: true,
        attributeFilter: ['class', 'data-list'] });
    });
  b.list = (key) => {
    const prefix = key.endsWith('*');
    const name = prefix ? key.slice(0, -1) : key;
    return document.querySelector(`.main .task-list[data-list${prefix ? '^' : ''}="${CSS.escape(name)}"]`);
  };
  const count = (item) => Number(item.querySelector('.badge')?.textContent || 0);
  // A fixed entry by its label; "@project" and "@context" the entry of that group with the
  // highest count.
  b.side = (label) => {
    if (label.startsWith('@')) {
      const items = [...document.querySelectorAll(`.sidebar .side-group[data-kind="${label.slice(1)}"] .side-item`)];
      return items.sort((x, y) => count(y) - count(x))[0];
    }
    return [...document.querySelectorAll('.sidebar .side-item')].find((item) => item.querySelector('.label')?.textContent === label);
  };
  // Does `act`, then answers (as JSON text) the milliseconds to the frame that shows the list
  // of `key`, and the rows drawn in it.
  b.timed = async (act, key) => {
    const t0 = performance.now();
    act();
    const list = await b.until(() => b.list(key));
    await b.drawn();
    return JSON.stringify({ ms: performance.now() - t0, rows: list.querySelectorAll('.task').length });
  };
  // When the main pane was drawn first, with the page's load steps (wall clock, ms).
  b.pane = b
    .until(() => document.querySelector('.main .home-card, .main .task-list[data-list]'))
    .then(b.drawn)
    .then(() => {
      const at = (t) => Math.round(performance.timeOrigin + t);
      const nav = performance.getEntriesByType('navigation')[0] || {};
      const steps = { page_asked: at(nav.fetchStart || 0), page_got: at(nav.responseEnd || 0),
        dom_read: at(nav.domInteractive || 0), scripts_ran: at(nav.domContentLoadedEventEnd || 0) };
      for (const r of performance.getEntriesByType('resource')) steps[r.name.replace(/.*\//, '')] = at(r.responseEnd);
      for (const m of performance.getEntriesByType('mark')) steps[`mark ${m.name}`] = at(m.startTime);
      return JSON.stringify({ at: performance.timeOrigin + performance.now(), steps });
    });
})();)js";

// Answers the probe's start report once the main pane was drawn.
constexpr const char* kPane = R"js(
  while (!window.__bench) await new Promise((resolve) => setTimeout(resolve, 1));
  return window.__bench.pane;
)js";

// Clicks a sidebar entry; answers the milliseconds to the frame that shows its list.
constexpr const char* kSwitch = R"js(
  const b = window.__bench;
  const item = b.side(label);
  if (!item) return JSON.stringify({ error: `no sidebar entry ${label}` });
  return b.timed(() => item.click(), key);
)js";

// Types the text into the search box, then times Enter to the frame that shows the results.
constexpr const char* kSearch = R"js(
  const b = window.__bench;
  const box = document.querySelector('.sidebar .search');
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(box, text);
  box.dispatchEvent(new Event('input', { bubbles: true }));
  await b.drawn();
  const enter = () => box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  return b.timed(enter, `search${text}`);
)js";

// Ticks the first open row of Next: the click to the ticking frame, to the frame without the
// row, and whether the row was drawn unticked in between.
constexpr const char* kTick = R"js(
  const b = window.__bench;
  const list = b.list('next');
  const check = list && list.querySelector('.task:not(.done):not(.ticking) .check');
  if (!check) return JSON.stringify({ error: 'no open row in Next' });
  const row = check.closest('.task');
  const title = row.querySelector('.title-ink')?.textContent;
  const same = () => row.isConnected && row.querySelector('.title-ink')?.textContent === title;
  const t0 = performance.now();
  check.click();
  await b.until(() => row.classList.contains('ticking') || !same());
  await b.drawn();
  const frame = performance.now() - t0;
  let unticked = false;
  await b.until(() => {
    if (!same()) return true;
    if (!row.classList.contains('ticking') && !row.classList.contains('done')) unticked = true;
    return false;
  });
  await b.drawn();
  return JSON.stringify({ frame, gone: performance.now() - t0, unticked });
)js";

// Calls a command through the page's bridge five times; answers the milliseconds of each, from
// the call to its answer read in the page.
constexpr const char* kRoundTrip = R"js(
  const ipc = window.webkit.messageHandlers.ipc;
  const times = [];
  for (let i = 0; i < 5; i += 1) {
    const t0 = performance.now();
    await ipc.postMessage({ cmd, args: JSON.parse(args) });
    times.push(performance.now() - t0);
  }
  return JSON.stringify({ times });
)js";

// Commands whose round trip is timed: the sidebar and the longest lists.
const std::vector<std::pair<std::string, std::string>> kRoundTrips = {
    {"sidebar", "{}"},
    {"view", R"({"view":{"kind":"next"}})"},
    {"view", R"({"view":{"kind":"waiting"}})"},
    {"view", R"({"view":{"kind":"logbook"}})"},
};

struct View {
  std::string label;  // the sidebar entry, "@project", "@context", or "search:TEXT"
  std::string key;    // the list's key ("project*": any project's)
};

const std::vector<View> kViews = {
    {"Inbox", "inbox"},           {"Today", "today"},         {"Starred", "starred"},
    {"Next Actions", "next"},     {"Waiting For", "waiting"}, {"Scheduled", "scheduled"},
    {"Someday/Maybe", "someday"}, {"Reminders", "reminders"}, {"Logbook", "logbook"},
    {"@project", "project*"},     {"@context", "context*"},   {"search:call", "searchcall"},
};

struct Options {
  std::string db;
  int rounds = 10;
  int ticks = 5;
  bool start_only = false;
  std::string smaps;   // where to copy this process's memory map at the end
  bool trace = false;  // the start's steps and commands
};

// One command as the page called it: when it reached the shell and when it was answered.
struct CommandSpan {
  std::string name;
  Clock::time_point begin, end;
};

// The shell's hooks, passed through, with every command's span recorded; and the script of
// steps that drives the page.
class Bench final : public PlatformHooks {
 public:
  Bench(Shell& shell, Platform& platform, Options options, double started_ms)
      : shell_(shell), platform_(platform), options_(std::move(options)), started_ms_(started_ms) {}

  // Watches for the main window's web view as the platform makes it, before its page loads.
  void install() {
    g_type_class_unref(g_type_class_ref(GTK_TYPE_CONTAINER));
    g_signal_add_emission_hook(g_signal_lookup("add", GTK_TYPE_CONTAINER), 0, on_add, this,
                               nullptr);
  }

  // --- PlatformHooks: the shell's, with the commands timed --------------------------------
  void on_ready() override {
    setup_began_ = Clock::now();
    shell_.on_ready();
    setup_ended_ = Clock::now();
  }
  void on_command(CommandCall call) override {
    auto begin = Clock::now();
    {
      std::lock_guard lock(mutex_);
      ++in_flight_;
      ++running_[call.name];
      last_activity_ = begin;
    }
    auto reply = std::move(call.reply);
    call.reply = [this, reply = std::move(reply), name = call.name, begin](Result<Json> result) {
      {
        std::lock_guard lock(mutex_);
        --in_flight_;
        --running_[name];
        last_activity_ = Clock::now();
        spans_.push_back({name, begin, last_activity_});
      }
      reply(std::move(result));
    };
    shell_.on_command(std::move(call));
  }
  bool on_close_requested(std::string_view label) override {
    return shell_.on_close_requested(label);
  }
  void on_window_destroyed(std::string_view label) override { shell_.on_window_destroyed(label); }
  void on_tray_menu(std::string_view id) override { shell_.on_tray_menu(id); }
  void on_tray_pointer(const TrayPointer& event) override { shell_.on_tray_pointer(event); }
  void on_shortcut(const Shortcut& shortcut, bool pressed) override {
    shell_.on_shortcut(shortcut, pressed);
  }
  void on_second_instance(const std::vector<std::string>& args,
                          const std::filesystem::path& folder) override {
    shell_.on_second_instance(args, folder);
  }

 private:
  static gboolean on_add(GSignalInvocationHint*, guint count, const GValue* params, gpointer data) {
    if (count < 2) return TRUE;
    auto* self = static_cast<Bench*>(data);
    GObject* container = G_OBJECT(g_value_get_object(&params[0]));
    GObject* child = G_OBJECT(g_value_get_object(&params[1]));
    if (self->view_ == nullptr && GTK_IS_WINDOW(container) && WEBKIT_IS_WEB_VIEW(child) &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(container)), "Brindo") == 0) {
      self->attach(GTK_WIDGET(container), WEBKIT_WEB_VIEW(child));
    }
    return TRUE;
  }

  void attach(GtkWidget* window, WebKitWebView* view) {
    view_ = view;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserScript* probe =
        webkit_user_script_new(kProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
    // The probe runs as the page's document begins, before the view reports the load committed.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       auto* self = static_cast<Bench*>(data);
                       if (event != WEBKIT_LOAD_COMMITTED || self->pane_ms_ != 0) return;
                       self->run_js(kPane, {}, [self](Json report) { self->on_pane(report); });
                     }),
                     this);
    g_signal_connect(window, "map-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       auto* self = static_cast<Bench*>(data);
                       if (self->mapped_ms_ == 0) self->mapped_ms_ = wall_ms();
                       return FALSE;
                     }),
                     this);
  }

  void on_pane(const Json& report) {
    if (report.contains("error")) {
      std::printf("start: %s\n", report["error"].dump().c_str());
      return finish();
    }
    pane_ms_ = report["at"].get<double>();
    std::printf("start: window mapped %.0f ms, main pane drawn %.0f ms after the process began\n",
                mapped_ms_ - started_ms_, pane_ms_ - started_ms_);
    if (options_.trace) print_start_trace(report["steps"]);
    std::fflush(stdout);
    if (options_.start_only) return finish();
    when_settled(1000, [this] { round(0); });
  }

  // Calls `body` as an asynchronous function in the page with string arguments; gives its
  // answer (a JSON text) read.
  void run_js(const char* body, const std::map<std::string, std::string>& args,
              std::function<void(Json)> done) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    for (const auto& [name, value] : args) {
      g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
    }
    auto* pending = new std::function<void(Json)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view_, body, -1, g_variant_builder_end(&builder), nullptr, "brindo://bench", nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(Json)>> done(
              static_cast<std::function<void(Json)>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          Json answer;
          if (value == nullptr) {
            answer = Json{{"error", error != nullptr ? error->message : "no answer"}};
            g_clear_error(&error);
          } else {
            char* text = jsc_value_to_string(value);
            auto read = parse_json(text != nullptr ? text : "");
            answer = read ? *read : Json{{"error", "not JSON"}};
            g_free(text);
            g_object_unref(value);
          }
          (*done)(std::move(answer));
        },
        pending);
  }

  // Calls `then` once no command has been running for `quiet_ms`.
  void when_settled(int quiet_ms, std::function<void()> then) {
    auto* pending = new std::pair<Bench*, std::function<void()>>(this, std::move(then));
    pending_quiet_ms_ = quiet_ms;
    waiting_since_ = Clock::now();
    g_timeout_add(
        20,
        +[](gpointer data) -> gboolean {
          auto* p = static_cast<std::pair<Bench*, std::function<void()>>*>(data);
          Bench* self = p->first;
          {
            std::lock_guard lock(self->mutex_);
            if (self->in_flight_ > 0 || Clock::now() - self->last_activity_ <
                                            std::chrono::milliseconds(self->pending_quiet_ms_)) {
              if (Clock::now() - self->waiting_since_ > std::chrono::seconds(30)) {
                self->waiting_since_ = Clock::now();
                std::string names;
                for (const auto& [name, count] : self->running_) {
                  if (count > 0) names += " " + name;
                }
                std::fprintf(stderr, "bench: still waiting for the commands to settle:%s\n",
                             names.c_str());
              }
              return G_SOURCE_CONTINUE;
            }
          }
          auto then = std::move(p->second);
          delete p;
          then();
          return G_SOURCE_REMOVE;
        },
        pending);
  }

  // The backend's share of [begin, end]: the time some command ran.
  double backend_ms(Clock::time_point begin, Clock::time_point end) {
    std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
    {
      std::lock_guard lock(mutex_);
      for (const auto& s : spans_) {
        if (s.end > begin && s.begin < end)
          spans.emplace_back(std::max(s.begin, begin), std::min(s.end, end));
      }
    }
    std::sort(spans.begin(), spans.end());
    double total = 0;
    Clock::time_point covered = begin;
    for (const auto& [from, to] : spans) {
      const auto start = std::max(from, covered);
      if (to > start) {
        total += std::chrono::duration<double, std::milli>(to - start).count();
        covered = to;
      }
    }
    return total;
  }

  void round(int number) {
    if (number == options_.rounds) {
      print_views();
      return round_trip(0);
    }
    visit(number, 0);
  }

  void visit(int round_number, std::size_t index) {
    if (index == kViews.size()) {
      // As a person who stops clicking for a moment leaves it.
      return when_settled(3000, [this, round_number] {
        print_memory(round_number + 1);
        round(round_number + 1);
      });
    }
    const View& view = kViews[index];
    const auto begin = Clock::now();
    auto done = [this, round_number, index, begin](Json answer) {
      const auto end = Clock::now();
      const View& view = kViews[index];
      if (answer.contains("error")) {
        std::printf("%s: %s\n", view.label.c_str(), answer["error"].dump().c_str());
      } else {
        auto& figures = views_[view.label];
        figures.page.push_back(answer["ms"].get<double>());
        figures.backend.push_back(backend_ms(begin, end));
        figures.rows = answer["rows"].get<int>();
        if (std::getenv("BENCH_VERBOSE") != nullptr) {
          std::printf("round %d, %s: %.0f ms\n", round_number + 1, view.label.c_str(),
                      figures.page.back());
          std::fflush(stdout);
        }
      }
      when_settled(150, [this, round_number, index] { visit(round_number, index + 1); });
    };
    if (view.label.starts_with("search:")) {
      run_js(kSearch, {{"text", view.label.substr(7)}}, std::move(done));
    } else {
      run_js(kSwitch, {{"label", view.label}, {"key", view.key}}, std::move(done));
    }
  }

  // The page's wait for a command beside the command's own run: what the bridge adds.
  void round_trip(std::size_t index) {
    if (index == kRoundTrips.size()) return ticks(0);
    const auto& [name, args] = kRoundTrips[index];
    const auto begin = Clock::now();
    run_js(kRoundTrip, {{"cmd", name}, {"args", args}}, [this, index, begin](Json answer) {
      const auto& [name, args] = kRoundTrips[index];
      if (answer.contains("error")) {
        std::printf("%s: %s\n", name.c_str(), answer["error"].dump().c_str());
      } else {
        std::vector<double> runs;
        {
          std::lock_guard lock(mutex_);
          for (const auto& span : spans_) {
            if (span.begin >= begin && span.name == name)
              runs.push_back(
                  std::chrono::duration<double, std::milli>(span.end - span.begin).count());
          }
        }
        std::printf("round trip %s %s: %.0f ms in the page, the command %.0f ms (medians of 5)\n",
                    name.c_str(), args.c_str(), median(answer["times"].get<std::vector<double>>()),
                    median(runs));
      }
      std::fflush(stdout);
      when_settled(150, [this, index] { round_trip(index + 1); });
    });
  }

  void ticks(int number) {
    if (number == options_.ticks) return finish();
    // Next shown first; a tick then in a settled list.
    run_js(kSwitch, {{"label", "Next Actions"}, {"key", "next"}}, [this, number](Json) {
      when_settled(300, [this, number] {
        run_js(kTick, {}, [this, number](Json answer) {
          if (answer.contains("error")) {
            std::printf("tick: %s\n", answer["error"].dump().c_str());
            return finish();
          }
          std::printf(
              "tick in Next: ticking frame %.0f ms, row gone %.0f ms (%.0f ms after the "
              "page's 700 ms wait)%s\n",
              answer["frame"].get<double>(), answer["gone"].get<double>(),
              answer["gone"].get<double>() - 700,
              answer["unticked"] == true ? "; drawn unticked before it left" : "");
          std::fflush(stdout);
          when_settled(300, [this, number] { ticks(number + 1); });
        });
      });
    });
  }

  // The page's steps and the commands up to the main pane, in ms after the process began.
  void print_start_trace(const Json& steps) {
    std::vector<std::pair<double, std::string>> lines;
    for (const auto& [name, at] : steps.items()) {
      lines.emplace_back(at.get<double>() - started_ms_, "page: " + name);
    }
    const double wall_now = wall_ms();
    const auto now = Clock::now();
    auto wall_of = [&](Clock::time_point t) {
      return wall_now - std::chrono::duration<double, std::milli>(now - t).count() - started_ms_;
    };
    lines.emplace_back(wall_of(setup_began_), "setup began");
    lines.emplace_back(wall_of(setup_ended_), "setup ended");
    lines.emplace_back(mapped_ms_ - started_ms_, "window mapped");
    {
      std::lock_guard lock(mutex_);
      for (const auto& span : spans_) {
        char text[96];
        std::snprintf(text, sizeof text, "command %s until %.0f", span.name.c_str(),
                      wall_of(span.end));
        lines.emplace_back(wall_of(span.begin), text);
      }
    }
    std::sort(lines.begin(), lines.end());
    for (const auto& [at, what] : lines) std::printf("  %6.0f  %s\n", at, what.c_str());
  }

  void print_views() {
    std::printf("%-14s %6s %8s %8s %8s %8s  %s\n", "view (ms)", "rows", "median", "p95", "max",
                "backend", "(backend: median of the commands' share)");
    for (const View& view : kViews) {
      const auto found = views_.find(view.label);
      if (found == views_.end()) continue;
      const auto& f = found->second;
      std::printf("%-14s %6d %8.0f %8.0f %8.0f %8.0f\n", view.label.c_str(), f.rows, median(f.page),
                  percentile(f.page, 0.95), *std::max_element(f.page.begin(), f.page.end()),
                  median(f.backend));
    }
    std::fflush(stdout);
  }

  void print_memory(int round_number) {
    const Memory own = memory_of(getpid());
    const struct mallinfo2 heap = mallinfo2();
    long web_rss = 0, web_pss = 0;
    std::string web;
    for (int pid : descendants()) {
      const std::string name = process_name(pid);
      if (!name.starts_with("WebKit")) continue;
      const Memory m = memory_of(pid);
      web_rss += m.rss_kb;
      web_pss += m.pss_kb;
      web += " " + name + " " + mib(m.rss_kb);
    }
    std::printf(
        "memory after round %d: this process %s MiB resident (%s proportional, %s anonymous; "
        "heap %s in use, %s free; SQLite %s); web processes %s MiB resident, %s proportional:%s\n",
        round_number, mib(own.rss_kb).c_str(), mib(own.pss_kb).c_str(), mib(own.anon_kb).c_str(),
        mib(long(heap.uordblks + heap.hblkhd) / 1024).c_str(),
        mib(long(heap.fordblks) / 1024).c_str(), mib(long(sqlite3_memory_used() / 1024)).c_str(),
        mib(web_rss).c_str(), mib(web_pss).c_str(), web.c_str());
    std::fflush(stdout);
  }

  void finish() {
    if (options_.smaps.empty()) return platform_.quit(0);
    when_settled(3000, [this] {
      std::ifstream in("/proc/self/smaps");
      std::ofstream(options_.smaps) << in.rdbuf();
      platform_.quit(0);
    });
  }

  struct Figures {
    std::vector<double> page, backend;
    int rows = 0;
  };

  Shell& shell_;
  Platform& platform_;
  Options options_;
  double started_ms_;
  double mapped_ms_ = 0;
  double pane_ms_ = 0;
  Clock::time_point setup_began_, setup_ended_;
  WebKitWebView* view_ = nullptr;
  std::mutex mutex_;
  int in_flight_ = 0;
  std::map<std::string, int> running_;  // commands running now, by name
  Clock::time_point last_activity_ = Clock::now();
  std::vector<CommandSpan> spans_;
  int pending_quiet_ms_ = 0;
  Clock::time_point waiting_since_;
  std::map<std::string, Figures> views_;
};

std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
    } else if (arg == "--ticks" && i + 1 < argc) {
      options.ticks = std::atoi(argv[++i]);
    } else if (arg == "--smaps" && i + 1 < argc) {
      options.smaps = argv[++i];
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--start-only") {
      options.start_only = true;
    } else if (!arg.starts_with("-") && options.db.empty()) {
      options.db = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.db.empty()) return std::nullopt;
  return options;
}

}  // namespace
}  // namespace brindo::bench

int main(int argc, char** argv) {
  using namespace brindo;
  const double started = bench::process_start_wall_ms();
  auto options = bench::read_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: brindo_bench_webview DATABASE [--rounds N] [--ticks N] [--start-only] "
                 "[--trace] [--smaps FILE]\n");
    return 2;
  }
  setenv("BRINDO_DB", options->db.c_str(), 1);
  limit_malloc_arenas();
  ShellEnvironment env = ShellEnvironment::from_process(1, argv);
  std::unique_ptr<Platform> platform = make_desktop_platform(web_page_assets(), env);
  SnapshotBackups backups;
  ServerSync sync;
  ThreadGroup threads;
  SystemShellClock clock(threads.stop_token());
  Shell shell(ShellParts{*platform, clock, threads, backups, sync}, std::move(env));
  bench::Bench bench(shell, *platform, *options, started);
  bench.install();
  LaunchOptions launch;
  launch.args = {argv[0]};
  launch.app_id = "com.mirel.brindo";
  launch.single_instance = false;
  launch.main_window = main_window_spec();
  const int status = platform->run(launch, bench);
  std::fflush(nullptr);
  // As the program does: the shell's threads are detached and work on its state to the end.
  std::_Exit(status);
}
