#pragma once
// A scripted stand-in for the sign-in and Graph services on 127.0.0.1, and a browser that
// follows the sign-in page's redirect back to the program's listener.
//
// Sign-in: GET <authority>/authorize answers 302 to the redirect URI with a code and the state
// it was given; POST <authority>/token checks the PKCE
// verifier against the challenge seen and answers {"access_token": "token-1"} unless a test
// scripts another answer. Graph: every GET below /v1.0 is answered from a per-target queue of
// scripted answers (the last one repeats); an unscripted target gets 404.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mstodo_online/mstodo_endpoints.h"
#include "mstodo_online/url_text.h"
#include "net/sha256.h"
#include "support/background_listener.h"
#include "support/loopback_client.h"

namespace brindo::testing {

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};
  // Not answered at all until the stand-in goes (a request in flight for as long as a test
  // needs one).
  bool held = false;
};

class FakeMicrosoft {
 public:
  FakeMicrosoft() {
    http_.server.Get("/consumers/oauth2/v2.0/authorize", [this](const httplib::Request& req,
                                                                httplib::Response& res) {
      std::lock_guard lock(mutex_);
      authorize_query_ = req.target.substr(req.target.find('?') + 1);
      challenge_ = req.get_param_value("code_challenge");
      std::string query = "code=code-1&state=" + req.get_param_value("state");
      res.status = 302;
      res.set_header("Location", req.get_param_value("redirect_uri") + "/?" + query);
    });
    http_.server.Post("/consumers/oauth2/v2.0/token", [this](const httplib::Request& req,
                                                             httplib::Response& res) {
      std::lock_guard lock(mutex_);
      token_forms_.push_back(req.body);
      const std::string verifier = req.get_param_value("code_verifier");
      const auto* chars = reinterpret_cast<const std::uint8_t*>(verifier.data());
      if (base64url_encode(sha256({chars, verifier.size()})) != challenge_) {
        res.status = 400;
        res.set_content(R"({"error_description":"PKCE check failed"})", "application/json");
        return;
      }
      res.status = token_answer_.status;
      res.set_content(token_answer_.body, "application/json");
    });
    http_.server.Get("/v1.0/.*", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      graph_requests_.push_back(req.target);
      changed_.notify_all();
      authorizations_.push_back(req.get_header_value("Authorization"));
      auto found = graph_.find(req.target);
      if (found == graph_.end() || found->second.empty()) {
        res.status = 404;
        res.set_content(R"({"error":{"message":"no such thing"}})", "application/json");
        return;
      }
      const ScriptedAnswer answer = found->second.front();
      if (found->second.size() > 1) found->second.pop_front();
      if (answer.held) {
        changed_.wait(lock, [this] { return going_; });
        res.status = 503;
        return;
      }
      res.status = answer.status;
      for (const auto& [name, value] : answer.headers) res.set_header(name, value);
      res.set_content(answer.body, "application/json");
    });
    // Bound and listening before the thread starts: early connections wait in the queue.
    http_.start();
  }
  ~FakeMicrosoft() {
    {
      std::lock_guard lock(mutex_);
      going_ = true;
    }
    changed_.notify_all();
  }
  FakeMicrosoft(const FakeMicrosoft&) = delete;
  FakeMicrosoft& operator=(const FakeMicrosoft&) = delete;

  int port() const { return http_.port(); }
  std::string origin() const { return http_.url(); }
  MsTodoEndpoints endpoints() const {
    return {origin() + "/consumers/oauth2/v2.0", origin() + "/v1.0",
            "11111111-2222-3333-4444-555555555555"};
  }

  // Answers to GET `target` (path and query as sent, below /v1.0), in turn.
  void script(const std::string& target, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(mutex_);
    graph_["/v1.0" + target] = std::deque<ScriptedAnswer>(answers.begin(), answers.end());
  }
  void script_token(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    token_answer_ = std::move(answer);
  }

  std::string authorize_query() const {
    std::lock_guard lock(mutex_);
    return authorize_query_;
  }
  std::vector<std::string> token_forms() const {
    std::lock_guard lock(mutex_);
    return token_forms_;
  }
  std::vector<std::string> graph_requests() const {
    std::lock_guard lock(mutex_);
    return graph_requests_;
  }
  std::vector<std::string> authorizations() const {
    std::lock_guard lock(mutex_);
    return authorizations_;
  }
  // Waits (up to a minute) until a GET of `target` (below /v1.0) has come; whether it came.
  bool wait_for_request(const std::string& target) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::find(graph_requests_.begin(), graph_requests_.end(), "/v1.0" + target) !=
             graph_requests_.end();
    });
  }

 private:
  mutable std::mutex mutex_;
  std::string authorize_query_;
  std::string challenge_;
  ScriptedAnswer token_answer_{200, R"({"token_type":"Bearer","access_token":"token-1"})"};
  std::vector<std::string> token_forms_;
  std::map<std::string, std::deque<ScriptedAnswer>> graph_;
  std::vector<std::string> graph_requests_;
  std::vector<std::string> authorizations_;
  // Told when a request comes and when the stand-in goes.
  std::condition_variable changed_;
  bool going_ = false;
  // Last: stopped before what its handlers use goes.
  LoopbackHttpServer http_;
};

// Two lists to read, with their tasks expanded: "Groceries" (Milk open, Eggs completed) and
// "Waiting for" (Parcel, without a status).
inline void script_two_lists(FakeMicrosoft& microsoft) {
  microsoft.script("/me/todo/lists", {{200, R"({"value":[{"id":"L1","displayName":"Groceries"},)"
                                            R"({"id":"L2","displayName":"Waiting for"}]})"}});
  microsoft.script("/me/todo/lists/L1/tasks?$expand=checklistItems",
                   {{200, R"({"value":[{"id":"T1","title":"Milk","status":"notStarted"},)"
                          R"({"id":"T2","title":"Eggs","status":"completed"}]})"}});
  microsoft.script("/me/todo/lists/L2/tasks?$expand=checklistItems",
                   {{200, R"({"value":[{"id":"T3","title":"Parcel"}]})"}});
}

// The browser of a test: opens the sign-in page (on its own thread, as a real browser runs
// beside the program), first sends the listener the raw requests in `before`, then follows
// the page's redirect to the listener. Keeps every answer the listener gave, in order.
class TestBrowser {
 public:
  ~TestBrowser() {
    if (thread_.joinable()) thread_.join();
  }

  std::vector<std::string> before;  // whole raw requests sent to the listener first
  bool follow_redirect = true;      // false: only the requests of `before`

  std::function<void(const std::string&)> opener() {
    return [this](const std::string& url) {
      opened_ = url;
      thread_ = std::thread([this, url] { visit(url); });
    };
  }

  // Waits until the browser is done.
  void finish() {
    if (thread_.joinable()) thread_.join();
  }
  const std::string& opened() const { return opened_; }
  const std::vector<std::string>& answers() const { return answers_; }

 private:
  void visit(const std::string& url) {
    // "http://127.0.0.1:<port><path>"
    const std::size_t host_start = url.find("//") + 2;
    const std::size_t path_start = url.find('/', host_start);
    const std::string host_port = url.substr(host_start, path_start - host_start);
    const int page_port = std::stoi(host_port.substr(host_port.find(':') + 1));
    const std::size_t listener_at = url.find("redirect_uri=http%3A%2F%2Flocalhost%3A");
    const int listener = std::stoi(url.substr(listener_at + 38));
    for (const auto& request : before) answers_.push_back(loopback_exchange(listener, request));
    if (!follow_redirect) return;

    httplib::Client page("127.0.0.1", page_port);
    auto res = page.Get(url.substr(path_start).c_str());
    if (!res || res->status != 302) return;
    const std::string location = res->get_header_value("Location");
    const std::string target = location.substr(location.find('/', location.find("//") + 2));
    answers_.push_back(
        loopback_exchange(listener, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  }

  std::thread thread_;
  std::string opened_;
  std::vector<std::string> answers_;
};

}  // namespace brindo::testing
