#include "sync_server/http_routes.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <thread>

namespace brindo::sync_server {
namespace {

constexpr std::size_t kMaxWaitSpaces = 1000;
// Share bodies are small: the largest is an invite, whose sealed part is at most 64 KiB.
constexpr std::size_t kMaxJsonBody = 256 * 1024;

using Call = std::function<Checked<Json>(const httplib::Request&, PageFaults)>;

void answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(json_compact(body), "application/json");
}

void answer(httplib::Response& res, const Checked<Json>& reply) {
  if (reply)
    answer(res, 200, *reply);
  else
    answer(res, reply.error().status, reply.error().body);
}

void refuse(httplib::Response& res, int status, std::string_view message) {
  const Reply r = error_reply(status, message);
  answer(res, r.status, r.body);
}

void answer_fault(httplib::Response& res, const Fault& fault) {
  res.status = fault.status;
  const bool is_json = static_cast<bool>(parse_json(fault.body));
  res.set_content(fault.body, is_json ? "application/json" : "text/plain");
}

Credentials credentials_of(const httplib::Request& req) {
  return Credentials{req.get_header_value("X-Account"),
                     bearer_token(req.get_header_value("Authorization")),
                     req.get_header_value("X-Device")};
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

Checked<std::int64_t> after_param(const httplib::Request& req) {
  if (auto after = parse_int64(req.get_param_value("after"))) return *after;
  return std::unexpected(error_reply(400, "\"after\" must be a whole number"));
}

std::optional<std::string> space_param(const httplib::Request& req) {
  if (!req.has_param("space")) return std::nullopt;
  return req.get_param_value("space");
}

// The "s" parts of a long poll: "{space}.{position}". A position that is not a number counts
// as 0, as the client counts it.
Checked<std::vector<SpacePosition>> wait_spaces(const httplib::Request& req) {
  const std::size_t n = req.get_param_value_count("s");
  if (n > kMaxWaitSpaces) return std::unexpected(error_reply(400, "too many spaces in one wait"));
  std::vector<SpacePosition> out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string part = req.get_param_value("s", i);
    const auto dot = part.find('.');
    const std::string space = part.substr(0, dot);
    if (dot == std::string::npos || !is_space_id(space))
      return std::unexpected(error_reply(400, "each \"s\" must be {space id}.{position}"));
    out.push_back(SpacePosition{space, parse_int64(part.substr(dot + 1)).value_or(0)});
  }
  return out;
}

Checked<Json> json_body(const httplib::Request& req) {
  if (req.body.size() > kMaxJsonBody)
    return std::unexpected(error_reply(413, "request body too large"));
  auto body = parse_json(req.body);
  if (!body)
    return std::unexpected(error_reply(400, "the body is not JSON: " + body.error().message()));
  return *body;
}

// Wraps one endpoint: plays the faults queued for `path`, then the call itself.
httplib::Server::Handler with_faults(FaultPlan& faults, std::string path, Call call) {
  return [&faults, path = std::move(path), call = std::move(call)](const httplib::Request& req,
                                                                   httplib::Response& res) {
    PageFaults page;
    std::optional<Fault> status;
    for (const Fault& f : faults.take(path, req.has_param("space"))) {
      switch (f.kind) {
        case FaultKind::Delay:
          std::this_thread::sleep_for(std::chrono::milliseconds(f.delay_ms));
          break;
        case FaultKind::Corrupt:
          page.corrupt = true;
          break;
        case FaultKind::Replay:
          page.replay = true;
          break;
        case FaultKind::Stuck:
          page.stuck = true;
          break;
        case FaultKind::Status:
          status = f;
          break;
      }
    }
    if (status && !status->after_handler) return answer_fault(res, *status);
    answer(res, call(req, page));
    if (status) answer_fault(res, *status);
  };
}

using ShareCall = Checked<Json> (SyncService::*)(const Credentials&, const Json&);

void install_share_route(httplib::Server& http, SyncService& service, FaultPlan& faults,
                         const std::string& path, ShareCall share) {
  http.Post(path,
            with_faults(faults, path, [&service, share](const httplib::Request& req, PageFaults) {
              const auto body = json_body(req);
              if (!body) return Checked<Json>(std::unexpected(body.error()));
              return (service.*share)(credentials_of(req), *body);
            }));
}

void install_admin_routes(httplib::Server& http, FaultPlan& faults) {
  http.Post("/admin/faults", [&faults](const httplib::Request& req, httplib::Response& res) {
    const auto body = parse_json(req.body);
    if (!body) return refuse(res, 400, body.error().message());
    const Json list = body->is_array() ? *body : Json::array({*body});
    std::vector<Fault> parsed;
    for (const Json& item : list) {
      auto fault = Fault::from_json(item);
      if (!fault) return refuse(res, 400, fault.error().message());
      parsed.push_back(std::move(*fault));
    }
    for (auto& f : parsed) faults.add(std::move(f));
    answer(res, 200, Json{{"queued", parsed.size()}});
  });
  http.Post("/admin/faults/clear", [&faults](const httplib::Request&, httplib::Response& res) {
    faults.clear();
    answer(res, 200, Json{{"cleared", true}});
  });
}

std::string_view status_text(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 404:
      return "no such endpoint";
    case 405:
      return "method not allowed";
    case 413:
      return "request body too large";
    default:
      return "request failed";
  }
}

}  // namespace

void install_routes(httplib::Server& http, SyncService& service, FaultPlan& faults,
                    const ServerOptions& options) {
  http.Get(
      "/v1/pull",
      with_faults(faults, "/v1/pull", [&service](const httplib::Request& req, PageFaults page) {
        const auto after = after_param(req);
        if (!after) return Checked<Json>(std::unexpected(after.error()));
        return service.pull(credentials_of(req), space_param(req), *after, page);
      }));
  http.Post("/v1/push",
            with_faults(faults, "/v1/push", [&service](const httplib::Request& req, PageFaults) {
              const bool is_file = req.get_header_value("X-Kind") == "file";
              return service.push(credentials_of(req), space_param(req), is_file, req.body);
            }));
  http.Get("/v1/wait",
           with_faults(faults, "/v1/wait", [&service](const httplib::Request& req, PageFaults) {
             const auto after = after_param(req);
             if (!after) return Checked<Json>(std::unexpected(after.error()));
             const auto spaces = wait_spaces(req);
             if (!spaces) return Checked<Json>(std::unexpected(spaces.error()));
             return service.wait(credentials_of(req), *after, *spaces);
           }));
  http.Post("/v1/share/peek", with_faults(faults, "/v1/share/peek",
                                          [&service](const httplib::Request& req, PageFaults) {
                                            const auto body = json_body(req);
                                            if (!body)
                                              return Checked<Json>(std::unexpected(body.error()));
                                            return service.share_peek(*body);
                                          }));
  install_share_route(http, service, faults, "/v1/share/create", &SyncService::share_create);
  install_share_route(http, service, faults, "/v1/share/invite", &SyncService::share_invite);
  install_share_route(http, service, faults, "/v1/share/join", &SyncService::share_join);
  install_share_route(http, service, faults, "/v1/share/leave", &SyncService::share_leave);
  install_share_route(http, service, faults, "/v1/share/close", &SyncService::share_close);
  install_share_route(http, service, faults, "/v1/share/members", &SyncService::share_members);
  install_share_route(http, service, faults, "/v1/share/remove", &SyncService::share_remove);
  if (options.test_faults) install_admin_routes(http, faults);

  // Refusals made by the HTTP layer itself (unknown path, body too large) get a JSON body too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        answer(res, res.status, Json{{"error", std::string(status_text(res.status))}});
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        answer(res, 500, Json{{"error", "internal error"}});
      });
  if (options.log_requests)
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
}

}  // namespace brindo::sync_server
