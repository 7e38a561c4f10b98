#pragma once
// A running sync server: the storage, the protocol and the HTTP listener on one address, served
// on threads of its own until stop() or destruction. Tests start it in-process on port 0 and
// talk to it over loopback; brindo-sync-server is a thin command line around it.

#include <memory>
#include <string>
#include <thread>

#include "core/base/error.h"
#include "sync_server/database_lock.h"
#include "sync_server/fault_plan.h"
#include "sync_server/server_options.h"

namespace brindo::net {
class DeadlineServer;
}

namespace brindo::sync_server {

class SyncService;

class SyncServer {
 public:
  // Opens the database at options.db_path, binds options.host:options.port and starts serving.
  // Fails when the options do not hold together, the database cannot be opened, or the address
  // cannot be bound; nothing keeps running then.
  static Result<std::unique_ptr<SyncServer>> start(const ServerOptions& options);
  ~SyncServer();
  SyncServer(const SyncServer&) = delete;
  SyncServer& operator=(const SyncServer&) = delete;

  // The bound port (the chosen one when options.port was 0).
  int port() const { return port_; }
  // "http://HOST:PORT", with the host in brackets when it is an IPv6 address.
  std::string base_url() const;

  // The faults the next calls play. Available in-process whatever options.test_faults says;
  // over HTTP (/admin/faults) only with it.
  FaultPlan& faults() { return faults_; }

  // Answers every long poll at once, stops listening and waits for the serving threads.
  // Calling it again does nothing.
  void stop();

  // The long polls parked now (SyncService::waiting_polls), for tests that must know one waits.
  std::size_t waiting_polls() const;

 private:
  SyncServer() = default;

  DatabaseLock lock_;  // first, so that it goes last: after the database is closed
  ServerOptions options_;
  std::unique_ptr<SyncService> service_;
  std::unique_ptr<net::DeadlineServer> http_;
  FaultPlan faults_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace brindo::sync_server
