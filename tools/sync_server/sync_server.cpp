#include "sync_server/sync_server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "core/base/atomic_file.h"
#include "net/deadline_server.h"
#include "net/exclusive_port.h"
#include "sync_server/credentials.h"
#include "sync_server/database_lock.h"
#include "sync_server/http_routes.h"
#include "sync_server/sync_service.h"

namespace brindo::sync_server {
namespace {

// Every row's file must be there: a database put back without its blob folder (or with an
// older copy of it) would answer every pull from before the first missing file with a failure,
// for good, while the devices that pushed the blob never learn it is gone. Refusing to start
// tells the operator at once, while the folder that belongs to the copy can still be found;
// with `forget`, for files that are gone for good, the rows go and the devices send again what
// they hold (ServerDb::forget_blobs). Then the files no row names (pushes never stored) go.
Status check_blob_files(ServerDb& db, const BlobFiles& files, bool forget) {
  auto named = BRINDO_TRY(db.blob_files());
  if (const auto lost = files.missing(named); !lost.empty()) {
    constexpr std::size_t kListed = 8;
    std::string text = std::to_string(lost.size()) + " of the " + std::to_string(named.size()) +
                       " blob files the database names are missing from " +
                       files.folder().string() + " (or hold other sizes):";
    for (std::size_t i = 0; i < lost.size() && i < kListed; ++i)
      text += " " + lost[i].file + " (" + lost[i].log + " seq " + std::to_string(lost[i].seq) + ")";
    if (lost.size() > kListed) text += " and " + std::to_string(lost.size() - kListed) + " more";
    if (!forget)
      return fail(text +
                  "; put back the folder that was copied with the database, or, when those "
                  "files are gone for good, start once with --forget-missing-blobs");
    BRINDO_TRY(db.record_epoch());
    BRINDO_TRY(db.forget_blobs(lost));
    std::fprintf(stderr,
                 "brindo-sync-server: %s; forgot those blobs: the devices that read past them "
                 "will read again and send what they hold\n",
                 text.c_str());
    named = BRINDO_TRY(db.blob_files());
  }
  std::set<std::string> kept;
  for (const auto& row : named) kept.insert(row.file);
  return files.remove_all_but(kept);
}

}  // namespace

Result<std::unique_ptr<SyncServer>> SyncServer::start(const ServerOptions& options) {
  BRINDO_TRY(validate_options(options));
  BRINDO_TRY(init_crypto());
  // Before anything is opened: what follows removes files that only this server may have left.
  auto lock = BRINDO_TRY(DatabaseLock::take(options.db_path));
  // The database's own place, whatever link or spelling led to it: its log and its blob folder
  // lie beside it, the same for every path to it.
  std::error_code ec;
  ServerOptions real = options;
  real.db_path = std::filesystem::canonical(options.db_path, ec);
  if (ec) return fail(file_error_text(ec.message(), options.db_path));
  auto db = BRINDO_TRY(ServerDb::open(real.db_path));
  // On a full disk the opening's row cannot be written: the server serves what it holds all
  // the same, and the row is written before the first push that can be stored.
  if (auto recorded = db->start_epoch(new_random_id(), options.clock->now_ms()); !recorded)
    std::fprintf(stderr, "brindo-sync-server: %s (serving; trying again at the next push)\n",
                 recorded.error().full().c_str());
  auto files = BRINDO_TRY(BlobFiles::open(real.db_path));
  BRINDO_TRY(check_blob_files(*db, files, options.forget_missing_blobs));

  std::unique_ptr<SyncServer> server(new SyncServer());
  server->lock_ = std::move(lock);
  server->options_ = options;
  server->service_ = std::make_unique<SyncService>(std::move(db), std::move(files), real);
  // A request's head must arrive in time, and its body and answer keep a least pace, so slow or
  // silent clients cannot keep the serving threads from everyone else for long. Bodies and
  // answers have no bound on their whole time: a large blob over a slow link that keeps moving
  // arrives, and is sent, whole.
  const net::Pace pace{options.body_bytes_per_second, options.body_grace};
  server->http_ = std::make_unique<net::DeadlineServer>(
      net::RequestBudget{options.head_deadline, options.request_deadline,
                         std::chrono::milliseconds(0), pace, pace, kStallTime});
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
  // Started means answering: whoever reads the port next sends its requests at once.
  http.wait_until_serving();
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
