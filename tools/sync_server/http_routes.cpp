#include "sync_server/http_routes.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "net/deadline_server.h"
#include "sync_server/account_gate.h"
#include "sync_server/body_gate.h"
#include "sync_server/peer_group.h"
#include "sync_server/pull_page.h"
#include "sync_server/pushed_blob.h"

namespace brindo::sync_server {
namespace {

constexpr std::size_t kMaxWaitSpaces = 1000;
// Share bodies are small: the largest is an invite, whose sealed part is at most 64 KiB.
constexpr std::size_t kMaxJsonBody = std::size_t{256} << 10;

// What an endpoint adds to its answer: headers, and a pull page sent in place of its JSON.
struct ReplyExtras {
  std::vector<std::pair<std::string, std::string>> headers;
  std::unique_ptr<PullPage> page;
};

// One endpoint: the request, the faults it plays and its body (empty for a GET); it may add
// to its answer.
using Call = std::function<Checked<Json>(const httplib::Request&, PageFaults,
                                         const std::string& body, ReplyExtras& extras)>;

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

// Answers with `page`, whose text is made piece by piece as the client takes it.
void send_page(httplib::Response& res, std::unique_ptr<PullPage> page) {
  res.status = 200;
  const std::size_t size = page->size();
  res.set_content_provider(size, "application/json",
                           [page = std::shared_ptr<PullPage>(std::move(page))](
                               std::size_t, std::size_t, httplib::DataSink& sink) {
                             const auto piece = page->next();
                             if (!piece) {
                               // The status line has gone: all that is left is to cut the answer
                               // short.
                               (void)storage_failure(piece.error());
                               return false;
                             }
                             return !piece->empty() && sink.write(piece->data(), piece->size());
                           });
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
                     req.get_header_value("X-Device"), peer_group(req.remote_addr)};
}

std::optional<std::int64_t> parse_int64(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The openings of the database a reader names in X-Log-Id, newest first: ids joined by ",".
// X-Log-From gives, in the same places, where the reader began reading under each; a place
// it leaves empty or fills with anything but a decimal number says nothing. At most 16 are
// read; an empty place names nothing.
std::vector<NamedOpening> named_openings(const httplib::Request& req) {
  const auto pieces = [](const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t comma = std::min(text.find(',', start), text.size());
      std::string piece = text.substr(start, comma - start);
      piece.erase(0, piece.find_first_not_of(" \t"));
      piece.erase(piece.find_last_not_of(" \t") + 1);
      out.push_back(std::move(piece));
      start = comma + 1;
    }
    return out;
  };
  const std::vector<std::string> ids = pieces(req.get_header_value("X-Log-Id"));
  const std::vector<std::string> froms = pieces(req.get_header_value("X-Log-From"));
  std::vector<NamedOpening> out;
  for (std::size_t i = 0; i < ids.size() && out.size() < 16; ++i) {
    if (ids[i].empty()) continue;
    NamedOpening opening{ids[i], std::nullopt};
    if (i < froms.size()) opening.from = parse_int64(froms[i]);
    out.push_back(std::move(opening));
  }
  return out;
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

Checked<Json> json_body(const std::string& text) {
  auto body = parse_json(text);
  if (!body)
    return std::unexpected(error_reply(400, "the body is not JSON: " + body.error().message()));
  return *body;
}

Reply too_large() { return error_reply(413, "request body too large"); }
Reply busy() { return error_reply(503, "the sync server is busy; try again shortly"); }

// The body length the head declares; none for a chunked body or one without a length.
std::optional<std::size_t> declared_length(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding") || !req.has_header("Content-Length")) return std::nullopt;
  return static_cast<std::size_t>(
      std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10));
}

// True when the request declares a body of more than `limit` bytes.
bool declared_past(const httplib::Request& req, std::size_t limit) {
  return declared_length(req).value_or(0) > limit;
}

// Where a body's bytes go as they arrive; a refusal stops the body there.
using BodySink = std::function<Checked<void>(std::string_view bytes)>;

// Reads a request body of at most `limit` bytes into `sink`. The bytes are counted as they
// arrive, however they are sent (a chunked body has no length up front), and reading stops at
// the first byte past the limit, or past what `pass` lets a stranger send.
Checked<void> read_body(const httplib::ContentReader& reader, std::size_t limit,
                        BodyGate::Pass* pass, const BodySink& sink) {
  std::size_t size = 0;
  std::optional<Reply> refusal;
  const bool read = reader([&](const char* data, std::size_t n) {
    if (n > limit - size) {
      refusal = too_large();
    } else if (pass != nullptr && !pass->arrived(n)) {
      refusal = busy();
    } else if (auto taken = sink(std::string_view(data, n)); !taken) {
      refusal = std::move(taken).error();
    }
    size += n;
    return !refusal;
  });
  if (refusal) return std::unexpected(std::move(*refusal));
  if (!read) return std::unexpected(error_reply(400, "the request body could not be read"));
  return {};
}

// Plays the faults queued for `path`, then the call itself, and writes the answer.
void serve(FaultPlan& faults, const std::string& path, const Call& call,
           const httplib::Request& req, httplib::Response& res, const std::string& body) {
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
  ReplyExtras extras;
  const auto reply = call(req, page, body, extras);
  for (const auto& [name, value] : extras.headers) res.set_header(name, value);
  // A reply replaced after the call: its page is never sent.
  if (status) return answer_fault(res, *status);
  if (reply && extras.page)
    send_page(res, std::move(extras.page));
  else
    answer(res, reply);
}

httplib::Server::Handler get_route(FaultPlan& faults, std::string path, Call call) {
  return [&faults, path = std::move(path), call = std::move(call)](const httplib::Request& req,
                                                                   httplib::Response& res) {
    serve(faults, path, call, req, res, std::string());
  };
}

// How one request's body is used: `take` is given its bytes as they arrive, `handle` answers
// once all of them have come.
struct BodyUse {
  BodySink take;
  std::function<void(httplib::Response&)> handle;
};
using BodyUser = std::function<BodyUse(const httplib::Request&)>;

using BodyHandler =
    std::function<void(const httplib::Request&, httplib::Response&, const std::string& body)>;

// The body read whole into text (within its route's limit), then given to `handle`.
BodyUser as_text(BodyHandler handle) {
  return [handle = std::move(handle)](const httplib::Request& req) {
    auto text = std::make_shared<std::string>();
    text->reserve(declared_length(req).value_or(0));
    return BodyUse{[text](std::string_view bytes) -> Checked<void> {
                     text->append(bytes);
                     return {};
                   },
                   [&req, &handle, text](httplib::Response& res) { handle(req, res, *text); }};
  };
}

// What a request's head must show before its body is read (SyncService::admit): true when the
// body comes from a known account, false from a stranger (BodyGate).
using Admission = std::function<Checked<bool>(const httplib::Request&)>;

// A POST handler that reads the body first, up to `limit` bytes, once the head declares no
// more than that, `admit` let it through and `gate` has a place for it (none: no bound), and
// then answers. A refused body is left unread, so its connection closes after the answer.
// A stranger's body that came whole with its head (net::DeadlineServer::body_in_hand) holds
// nothing while it is read, and needs no place: so slow strangers holding every place keep no
// registration or peek out. One still to come takes a place and keeps the strangers' pace.
httplib::Server::HandlerWithContentReader with_body(std::size_t limit, BodyUser user,
                                                    Admission admit,
                                                    const std::shared_ptr<BodyGate>& gate,
                                                    net::Pace stranger_pace) {
  return [limit, user = std::move(user), admit = std::move(admit), gate, stranger_pace](
             const httplib::Request& req, httplib::Response& res,
             const httplib::ContentReader& reader) {
    auto known =
        declared_past(req, limit) ? Checked<bool>(std::unexpected(too_large())) : admit(req);
    const bool stranger = known && !*known;
    const bool gated = known && gate && !(stranger && net::DeadlineServer::body_in_hand());
    std::optional<BodyGate::Pass> pass =
        gated ? gate->enter(declared_length(req), stranger, peer_group(req.remote_addr))
              : std::nullopt;
    if (gated && !pass) known = std::unexpected(busy());
    if (pass && stranger) net::DeadlineServer::hold_body_to(stranger_pace);
    if (!known) {
      net::DeadlineServer::close_after_answer();
      return answer(res, known.error().status, known.error().body);
    }
    const BodyUse use = user(req);
    if (const auto read = read_body(reader, limit, pass ? &*pass : nullptr, use.take); !read) {
      net::DeadlineServer::close_after_answer();
      return answer(res, read.error().status, read.error().body);
    }
    use.handle(res);
  };
}

// The admission of a body anyone may send: a stranger's.
Checked<bool> anyone(const httplib::Request&) { return false; }

httplib::Server::HandlerWithContentReader post_route(FaultPlan& faults, std::string path,
                                                     std::size_t limit, Call call, Admission admit,
                                                     const std::shared_ptr<BodyGate>& gate,
                                                     net::Pace stranger_pace) {
  return with_body(
      limit,
      as_text([&faults, path = std::move(path), call = std::move(call)](
                  const httplib::Request& req, httplib::Response& res, const std::string& body) {
        serve(faults, path, call, req, res, body);
      }),
      std::move(admit), gate, stranger_pace);
}

// A push's body goes to its blob as it arrives (pushed_blob.h): a large one to its file.
BodyUser push_body(SyncService& service, FaultPlan& faults) {
  return [&service, &faults](const httplib::Request& req) {
    const bool is_file = req.get_header_value("X-Kind") == "file";
    auto blob = std::make_shared<PushedBlob>(service.incoming_blob(
        credentials_of(req), space_param(req), is_file, declared_length(req)));
    const Call call = [&service, is_file, blob](const httplib::Request& req, PageFaults,
                                                const std::string&, ReplyExtras& extras) {
      auto reply = service.push(credentials_of(req), space_param(req), is_file, *blob);
      // The opening whose seq the reply gives.
      if (reply) extras.headers.emplace_back("X-Log-Id", service.log_id());
      return reply;
    };
    return BodyUse{[blob](std::string_view bytes) { return blob->add(bytes); },
                   [&req, &faults, call](httplib::Response& res) {
                     serve(faults, "/v1/push", call, req, res, std::string());
                   }};
  };
}

// The account headers of a call on the caller's own account (not registering it) or spaces.
Admission account_holder(SyncService& service) {
  return [&service](const httplib::Request& req) {
    return service.admit(credentials_of(req), std::nullopt, false);
  };
}

using ShareCall = Checked<Json> (SyncService::*)(const Credentials&, const Json&);

void install_share_route(httplib::Server& http, SyncService& service, FaultPlan& faults,
                         const std::shared_ptr<BodyGate>& gate, const std::string& path,
                         ShareCall share, std::size_t limit) {
  http.Post(path, post_route(faults, path, limit,
                             [&service, share](const httplib::Request& req, PageFaults,
                                               const std::string& text, ReplyExtras&) {
                               const auto body = json_body(text);
                               if (!body) return Checked<Json>(std::unexpected(body.error()));
                               return (service.*share)(credentials_of(req), *body);
                             },
                             account_holder(service), gate, {}));
}

void install_admin_routes(httplib::Server& http, FaultPlan& faults) {
  http.Post("/admin/faults",
            with_body(kMaxJsonBody,
                      as_text([&faults](const httplib::Request&, httplib::Response& res,
                                        const std::string& text) {
                        const auto body = parse_json(text);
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
                      }),
                      anyone, nullptr, {}));
  http.Post("/admin/faults/clear",
            with_body(kMaxJsonBody,
                      as_text([&faults](const httplib::Request&, httplib::Response& res,
                                        const std::string&) {
                        faults.clear();
                        answer(res, 200, Json{{"cleared", true}});
                      }),
                      anyone, nullptr, {}));
}

// Bodies are read only by the POST endpoints above, each up to its own limit: a POST anywhere
// else, and every method that may carry a body but that no endpoint takes, is refused before
// any of its body is read. A call of an account that has as many served as it may (AccountGate)
// is refused before it is routed.
void refuse_other_bodies_and_crowds(httplib::Server& http, std::shared_ptr<AccountGate> accounts) {
  http.Post(R"([\s\S]*)",
            [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
              net::DeadlineServer::close_after_answer();
              refuse(res, 404, "no such endpoint");
            });
  http.set_pre_routing_handler(
      [accounts = std::move(accounts)](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
          net::DeadlineServer::close_after_answer();
          refuse(res, 405, "method not allowed");
          return httplib::Server::HandlerResponse::Handled;
        }
        // Long polls have places of their own (SyncService::wait).
        std::string account = req.get_header_value("X-Account");
        if (req.path == "/v1/wait" || !is_account_id(account))
          return httplib::Server::HandlerResponse::Unhandled;
        if (!accounts->enter(account)) {
          net::DeadlineServer::close_after_answer();
          answer(res, busy().status, busy().body);
          return httplib::Server::HandlerResponse::Handled;
        }
        net::DeadlineServer::when_answered(
            [accounts, account = std::move(account)] { accounts->leave(account); });
        return httplib::Server::HandlerResponse::Unhandled;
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
    case 414:
      return "request line too long";
    default:
      return "request failed";
  }
}

}  // namespace

void install_routes(httplib::Server& http, SyncService& service, FaultPlan& faults,
                    const ServerOptions& options) {
  const std::size_t json_limit = std::min(kMaxJsonBody, options.max_body_bytes);
  const auto bodies = std::make_shared<BodyGate>(options.max_body_bytes);
  const net::Pace stranger_pace{options.stranger_bytes_per_second, options.stranger_grace};
  // A pull names the database's current opening in X-Log-Id, and in X-Log-Since, for a reader
  // that named only others, where that reader must read again from.
  http.Get("/v1/pull",
           get_route(faults, "/v1/pull",
                     [&service](const httplib::Request& req, PageFaults page, const std::string&,
                                ReplyExtras& extras) {
                       const auto after = after_param(req);
                       if (!after) return Checked<Json>(std::unexpected(after.error()));
                       LogMark mark;
                       auto reply = service.pull(credentials_of(req), space_param(req), *after,
                                                 page, named_openings(req), &mark);
                       if (!reply) return Checked<Json>(std::unexpected(reply.error()));
                       extras.page = std::move(*reply);
                       if (!mark.id.empty()) {
                         extras.headers.emplace_back("X-Log-Id", mark.id);
                         if (mark.since)
                           extras.headers.emplace_back("X-Log-Since", std::to_string(*mark.since));
                       }
                       return Checked<Json>(Json());
                     }));
  http.Post("/v1/push", with_body(
                            options.max_body_bytes, push_body(service, faults),
                            // A first push to the account's own log registers it.
                            [&service](const httplib::Request& req) {
                              return service.admit(credentials_of(req), space_param(req), true);
                            },
                            bodies, stranger_pace));
  http.Get(
      "/v1/wait",
      get_route(
          faults, "/v1/wait",
          [&service](const httplib::Request& req, PageFaults, const std::string&, ReplyExtras&) {
            const auto after = after_param(req);
            if (!after) return Checked<Json>(std::unexpected(after.error()));
            const auto spaces = wait_spaces(req);
            if (!spaces) return Checked<Json>(std::unexpected(spaces.error()));
            // Asked again once parked: with the place it waited in.
            auto outcome = service.wait(
                credentials_of(req), *after, *spaces, peer_group(req.remote_addr),
                std::dynamic_pointer_cast<PollPlace>(net::DeadlineServer::parked_state()));
            if (!outcome) return Checked<Json>(std::unexpected(outcome.error()));
            // Waits without a thread; this answer is not sent.
            if (outcome->wait) net::DeadlineServer::park(outcome->wait, outcome->wait->until());
            return Checked<Json>(std::move(outcome->answer));
          }));
  http.Post("/v1/share/peek", post_route(
                                  faults, "/v1/share/peek", json_limit,
                                  [&service](const httplib::Request&, PageFaults,
                                             const std::string& text, ReplyExtras&) {
                                    const auto body = json_body(text);
                                    if (!body) return Checked<Json>(std::unexpected(body.error()));
                                    return service.share_peek(*body);
                                  },
                                  anyone, bodies, stranger_pace));
  const std::pair<const char*, ShareCall> shares[] = {
      {"/v1/share/create", &SyncService::share_create},
      {"/v1/share/invite", &SyncService::share_invite},
      {"/v1/share/join", &SyncService::share_join},
      {"/v1/share/leave", &SyncService::share_leave},
      {"/v1/share/close", &SyncService::share_close},
      {"/v1/share/members", &SyncService::share_members},
      {"/v1/share/remove", &SyncService::share_remove},
  };
  for (const auto& [path, call] : shares)
    install_share_route(http, service, faults, bodies, path, call, json_limit);
  if (options.test_faults) install_admin_routes(http, faults);
  refuse_other_bodies_and_crowds(http, std::make_shared<AccountGate>(options.requests_per_account));

  // Refusals made by the HTTP layer itself (unknown path, body too large) get a JSON body too.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) -> httplib::Server::HandlerResponse {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        answer(res, res.status, Json{{"error", std::string(status_text(res.status))}});
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        answer(res, 500, Json{{"error", "internal error"}});
      });
  if (options.log_requests)
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    });
}

}  // namespace brindo::sync_server
