// brindo-page-host [--db PATH] [--port N]: serves the embedded page on 127.0.0.1 for page tests
// and page development, with a shim of the desktop shell's page-side API. The page's calls go
// through the real command router over the database (PATH, else the one the desktop opens);
// shell calls are checked against the same grant as in the desktop. Not part of the product.
//
// Routes: every path serves the page by the asset fallback rules (the HTML document gets the
// shim's script tag); POST /__host/invoke {cmd, args, label} answers {"ok": result} or
// {"err": text}; GET /__host/events?after=N long-polls the events after number N; POST
// /__host/emit {event, payload} sends a backend event to every page (for tests); GET
// /__host/opened lists the links and files the page had opened (recorded, never opened).
// Prints "page host: http://127.0.0.1:PORT/" on standard output once it listens.

#include <httplib.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.h"
#include "commands/command_table.h"
#include "commands/worker_pool.h"
#include "core/attach/attachments.h"
#include "core/settings/data_paths.h"
#include "page/asset_server.h"
#include "page/page_calls.h"
#include "page/web_assets.h"
#include "page_host/event_queue.h"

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
  void show_sample_reminder(std::string_view) override {}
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

Result<std::filesystem::path> database_from(const std::vector<std::string>& args, int& port) {
  std::optional<std::filesystem::path> db;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--db" && !args[i + 1].empty()) {
      db = args[i + 1];
    } else if (args[i] == "--port") {
      port = std::stoi(args[i + 1]);
    } else {
      return fail("usage: brindo-page-host [--db PATH] [--port N]");
    }
  }
  if (args.size() % 2 != 0) return fail("usage: brindo-page-host [--db PATH] [--port N]");
  if (db) return *db;
  return BRINDO_TRY(resolve_data_paths()).db;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  auto db = database_from({argv + 1, argv + argc}, port);
  if (!db) {
    std::fprintf(stderr, "brindo-page-host: %s\n", db.error().full().c_str());
    return 1;
  }
  auto state = open_app_state(*db);
  if (!state) {
    std::fprintf(stderr, "brindo-page-host: %s\n", state.error().full().c_str());
    return 1;
  }
  const CommandRouter router = build_command_router();
  TappedTask tapped;
  CommandServices services;
  services.app = state->get();
  services.tapped = &tapped;
  const std::filesystem::path files = files_dir(*db);
  services.files = &files;
  EventQueue events;
  HostDesktop desktop(events);
  services.desktop = &desktop;
  WorkerPool pool(2);
  HostShell shell(events);
  const PageCallDispatcher dispatcher(
      shell, router_sink(router, services, [&pool](std::function<void()> w) { pool.spawn(std::move(w)); }));

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(8); };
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
      dispatcher.dispatch(std::move(*call), [&answer](Result<Json> r) { answer.set_value(std::move(r)); });
    } else {
      answer.set_value(std::unexpected(call.error()));
    }
    const Result<Json> result = done.get();
    Json out = Json::object();
    if (result) {
      out["ok"] = *result;
    } else {
      out["err"] = result.error().message();
    }
    res.set_content(json_compact(out), "application/json");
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
    res.set_content(json_compact(events.after(after, std::chrono::seconds(20))), "application/json");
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

  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::fprintf(stderr, "brindo-page-host: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("page host: http://127.0.0.1:%d/\n", bound);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}
