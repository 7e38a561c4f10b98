#include "sync_server/sync_server.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "net/deadline_server.h"
#include "net/exclusive_port.h"
#include "sync_server/credentials.h"
#include "sync_server/http_routes.h"
#include "sync_server/sync_service.h"

namespace brindo::sync_server {

Result<std::unique_ptr<SyncServer>> SyncServer::start(const ServerOptions& options) {
  BRINDO_TRY(validate_options(options));
  BRINDO_TRY(init_crypto());
  auto db = BRINDO_TRY(ServerDb::open(options.db_path));
  BRINDO_TRY(db->start_epoch(new_random_id(), options.clock->now_ms()));
  auto files = BRINDO_TRY(BlobFiles::open(options.db_path));
  // Files left by pushes that were never stored.
  BRINDO_TRY(files.remove_all_but(BRINDO_TRY(db->blob_files())));

  std::unique_ptr<SyncServer> server(new SyncServer());
  server->options_ = options;
  server->service_ = std::make_unique<SyncService>(std::move(db), std::move(files), options);
  // Every request must arrive whole in time, so slow or silent clients cannot keep the serving
  // threads from everyone else for long.
  // The same for a body trickled at a useless pace and for an answer its client does not read.
  server->http_ = std::make_unique<net::DeadlineServer>(
      net::RequestBudget{options.head_deadline, options.request_deadline, options.reply_deadline,
                         net::BodyPace{options.body_bytes_per_second, options.body_grace}});
  net::DeadlineServer& http = *server->http_;
  const std::size_t threads = options.threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_payload_max_length(options.max_body_bytes);
  net::bind_exclusively(http);
  install_routes(http, *server->service_, server->faults_, options);

  if (options.port == 0) {
    server->port_ = http.bind_to_any_port(options.host);
  } else if (http.bind_to_port(options.host, options.port)) {
    server->port_ = options.port;
  }
  if (server->port_ <= 0)
    return fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
  server->thread_ = std::thread([&http] { http.serve(); });
  return server;
}

SyncServer::~SyncServer() { stop(); }

std::string SyncServer::base_url() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

std::size_t SyncServer::waiting_polls() const { return service_->waiting_polls(); }

void SyncServer::stop() {
  if (!thread_.joinable()) return;
  // The waiting polls are answered first, each served once more; a bounded wait for them.
  service_->shut_down();
  for (int i = 0; i < 100 && service_->waiting_polls() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  http_->stop();
  thread_.join();
}

}  // namespace brindo::sync_server
