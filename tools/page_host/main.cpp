// brindo-page-host [--db PATH] [--port N] [--shell [--update-ca FILE]]: serves the embedded page
// on 127.0.0.1 for page tests and page development, with a shim of the desktop shell's page-side
// API. The page's calls go through the real command router over the database (PATH, else the one
// the desktop opens); shell calls are checked against the same grant as in the desktop. With
// --shell the commands run in the desktop's shell without a window, as brindo-cmd runs them:
// the sync loop and change listener, the updater (trusting only FILE's certificates when given)
// and the Claude connection are there too, and the shell's events reach the pages. Not part of
// the product.
//
// Routes: every path serves the page by the asset fallback rules (the HTML document gets the
// shim's script tag); POST /__host/invoke {cmd, args, label} answers {"ok": result} or
// {"err": text}; GET /__host/events?after=N long-polls the events after number N; POST
// /__host/emit {event, payload} sends a backend event to every page (for tests); GET
// /__host/opened lists the links and files the page had opened (recorded, never opened).
// A request whose Host or Origin names another site gets 403 (net/own_site.h).
// Prints "page host: http://127.0.0.1:PORT/" on standard output once it listens.

#include <httplib.h>

#include <cerrno>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "brindo_cmd/script_platform.h"
#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "commands/worker_pool.h"
#include "core/attach/attachments.h"
#include "core/settings/data_paths.h"
#include "net/exclusive_port.h"
#include "net/own_site.h"
#include "page/asset_server.h"
#include "page/page_calls.h"
#include "page/web_assets.h"
#include "page_host/event_queue.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/sync_backend.h"

namespace brindo {
AssetSet page_host_files();  // shim.js, embedded by the build
}

namespace {

using namespace brindo;

// The page's shell calls in a browser: events go to every page; hiding and the file chooser
// have no browser counterpart and answer as a window that did it (no files chosen).
class HostShell final : public PageShell {
 public:
  explicit HostShell(EventQueue& events) : events_(events) {}
  void emit_to_all(const std::string& event, const Json& payload) override {
    events_.push(event, payload);
  }
  Status hide_window(std::string_view label) override {
    if (label != "main" && label != "capture") return fail("no window " + std::string(label));
    return {};
  }
  void choose_files(std::string_view, bool, const std::string&, PageReply done) override {
    done(Json());
  }

 private:
  EventQueue& events_;
};

// The commands' desktop in the page host: what they ask to open is recorded, never opened
// (GET /__host/opened), and their page events go to every page.
class HostDesktop final : public DesktopActions {
 public:
  explicit HostDesktop(EventQueue& events) : events_(events) {}
  Status open(std::string_view target) override {
    std::lock_guard hold(lock_);
    opened_.emplace_back(target);
    return {};
  }
  void show_sample_reminder(RemindStyle) override {}
  void emit(std::string_view name, const Json& payload) override {
    events_.push(std::string(name), payload);
  }
  std::vector<std::string> opened() const {
    std::lock_guard hold(lock_);
    return opened_;
  }

 private:
  EventQueue& events_;
  mutable std::mutex lock_;
  std::vector<std::string> opened_;
};

std::string with_shim(std::string html) {
  const std::string tag = "<script src=\"/__host/shim.js\"></script>";
  const auto head = html.find("<script");
  html.insert(head == std::string::npos ? 0 : head, tag + "\n    ");
  return html;
}

void send_asset(httplib::Response& res, const Result<AssetResponse>& asset) {
  if (!asset) {
    res.status = 500;
    res.set_content(asset.error().message(), "text/plain");
    return;
  }
  res.set_header("Content-Security-Policy", std::string(kPageContentSecurityPolicy));
  res.set_header("Cache-Control", "no-store");
  res.set_content(asset->key == "/index.html" ? with_shim(asset->body) : asset->body,
                  asset->content_type);
}

struct HostOptions {
  std::optional<std::filesystem::path> db;
  int port = 0;
  bool shell = false;
  std::optional<std::filesystem::path> update_ca;
};

constexpr const char* kUsage =
    "usage: brindo-page-host [--db PATH] [--port N] [--shell [--update-ca FILE]]";

Result<HostOptions> read_options(const std::vector<std::string>& args) {
  HostOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--shell") {
      options.shell = true;
    } else if (args[i] == "--db" && has_value && !args[i + 1].empty()) {
      options.db = args[++i];
    } else if (args[i] == "--update-ca" && has_value && !args[i + 1].empty()) {
      options.update_ca = args[++i];
    } else if (args[i] == "--port" && has_value) {
      options.port = std::stoi(args[++i]);
    } else {
      return fail(kUsage);
    }
  }
  if (options.update_ca && !options.shell) return fail(kUsage);
  if (!options.db) options.db = BRINDO_TRY(resolve_data_paths()).db;
  return options;
}

// The desktop's shell without a window over the database, as brindo-cmd starts it; its events
// go to the pages. Null when setup failed (it said why on standard error).
struct HostedShell {
  ScriptPlatform platform;
  SnapshotBackups backups;
  ServerSync sync;
  ThreadGroup threads;
  SystemShellClock clock{threads.stop_token()};
  std::optional<Shell> shell;

  HostedShell(EventQueue& events, int argc, char** argv, const HostOptions& options,
              DesktopActions& desktop)
      : platform([&events](const std::string& event, const Json& payload) {
          events.push(event, payload);
        }) {
    ShellEnvironment env = ShellEnvironment::from_process(argc, argv);
    env.args.resize(1);  // no start link
    env.db_switch = options.db->string();
    env.link_test = false;
    shell.emplace(ShellParts{platform, clock, threads, backups, sync}, std::move(env));
    if (options.update_ca) shell->updater_settings().ca_file = *options.update_ca;
    shell->services().desktop = &desktop;
    shell->on_ready();
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto options = read_options({argv + 1, argv + argc});
  if (!options) {
    std::fprintf(stderr, "brindo-page-host: %s\n", options.error().full().c_str());
    return 1;
  }
  // The port comes first: a host that cannot have it ends before it opens the database or
  // starts a thread, and a port another process listens on is never shared with it.
  httplib::Server server;
  net::bind_exclusively(server);
  // A reply's head and body go out as two writes; with Nagle's algorithm on, the body waited
  // for the browser's delayed acknowledgement of the head (40 ms on loopback) in most calls.
  // httplib sets the option on the listening socket it makes, whose connections inherit it, so
  // it is asked for before the bind.
  server.set_tcp_nodelay(true);
  const int port = options->port;
  errno = 0;
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    const std::string why = errno != 0 ? ": " + std::generic_category().message(errno) : "";
    std::fprintf(stderr, "brindo-page-host: cannot listen on 127.0.0.1:%d%s\n", port, why.c_str());
    return 1;
  }

  EventQueue events;
  HostShell shell(events);
  HostDesktop desktop(events);
  const CommandRouter router = build_command_router();
  TappedTask tapped;
  CommandServices services;
  std::unique_ptr<AppState> state;
  // After the state: its workers end before the state they work on goes.
  WorkerPool pool(2);
  const std::filesystem::path files = files_dir(*options->db);
  std::optional<HostedShell> hosted;
  CommandSink sink;
  if (options->shell) {
    hosted.emplace(events, argc, argv, *options, desktop);
    if (hosted->shell->app() == nullptr) return 1;
    sink = [&hosted](CommandCall call) { hosted->shell->on_command(std::move(call)); };
  } else {
    auto opened = open_app_state(*options->db);
    if (!opened) {
      std::fprintf(stderr, "brindo-page-host: %s\n", opened.error().full().c_str());
      return 1;
    }
    state = std::move(*opened);
    services.app = state.get();
    services.tapped = &tapped;
    services.files = &files;
    services.desktop = &desktop;
    sink = router_sink(router, services,
                       [&pool](std::function<void()> w) { pool.spawn(std::move(w)); });
  }
  const PageCallDispatcher dispatcher(shell, std::move(sink));

  // A thread serves one connection for as long as it is kept alive (up to 5 s idle) and an
  // event long poll holds one for up to 20 s, so every page keeps a few threads busy: with a
  // small pool a page opened beside others (or loaded again) waited seconds for a free one.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Replies go out as they are: on loopback, httplib's brotli (about 0.4 s for the page's
  // script or a long list) costs far more than the bytes it saves, and it would count as the
  // page's time in every page timing. httplib compresses whatever the request accepts, so the
  // request forgets what it accepts before it is routed.
  //
  // A web page of another site can reach a loopback port through the browser (under a name of
  // its own pointed at 127.0.0.1, or with a form posted across sites), and the host runs
  // commands on a real database: a request whose Host or Origin names anything but this host
  // is refused, as the MCP HTTP server refuses it.
  const net::OwnAddress own{"127.0.0.1", bound};
  server.set_pre_routing_handler([&own](const httplib::Request& req, httplib::Response& res) {
    if (!net::from_own_site(req, own)) {
      res.status = 403;
      res.set_content("this host answers only its own pages", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Post("/__host/invoke", [&](const httplib::Request& req, httplib::Response& res) {
    auto message = parse_json(req.body);
    std::string label = "main";
    if (message && message->is_object() && message->contains("label") &&
        (*message)["label"].is_string()) {
      label = (*message)["label"].get<std::string>();
    }
    auto call = read_page_message(req.body, label, true);
    std::promise<Result<Json>> answer;
    auto done = answer.get_future();
    if (call) {
      dispatcher.dispatch(std::move(*call),
                          [&answer](Result<Json> r) { answer.set_value(std::move(r)); });
    } else {
      answer.set_value(std::unexpected(call.error()));
    }
    const Result<Json> result = done.get();
    // The answer is written out where it lies (a long list is not copied into the reply).
    std::string out;
    if (!result) {
      out = json_compact(Json{{"err", result.error().message()}});
    } else if (result->is_binary()) {
      out = "{\"ok\":" + json_compact(page_answer_json(*result)) + "}";
    } else {
      out = "{\"ok\":" + json_compact(*result) + "}";
    }
    res.set_content(out, "application/json");
  });
  server.Post("/__host/emit", [&](const httplib::Request& req, httplib::Response& res) {
    auto message = parse_json(req.body);
    if (!message || !message->is_object() || !message->contains("event")) {
      res.status = 400;
      return;
    }
    events.push((*message)["event"].get<std::string>(),
                message->contains("payload") ? (*message)["payload"] : Json());
    res.set_content("null", "application/json");
  });
  server.Get("/__host/events", [&](const httplib::Request& req, httplib::Response& res) {
    long long after = -1;
    if (req.has_param("after")) after = std::atoll(req.get_param_value("after").c_str());
    res.set_content(json_compact(events.after(after, std::chrono::seconds(20))),
                    "application/json");
  });
  server.Get("/__host/opened", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(json_compact(Json(desktop.opened())), "application/json");
  });
  server.Get("/__host/shim.js", [&](const httplib::Request&, httplib::Response& res) {
    send_asset(res, serve_asset(page_host_files(), "/shim.js"));
  });
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    send_asset(res, serve_asset(web_page_assets(), req.path));
  });

  std::printf("page host: http://127.0.0.1:%d/\n", bound);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
