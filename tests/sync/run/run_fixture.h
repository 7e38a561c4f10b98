#pragma once
// Devices with stores of their own in temporary folders, syncing through one sync server
// started in-process on a loopback port, with fixed clocks so that last writer wins is decided
// by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/attach/attachments.h"
#include "core/store/txn.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/write_row.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"
#include "sync/sync_switch.h"
#include "sync_server/sync_server.h"

namespace brindo::testing {

// 2026-03-05T07:08:09Z
inline constexpr std::int64_t kRunNowMs = 1772694489000;
// Two task ids the runs write on their devices.
inline const std::string kTask = "11111111-1111-4111-8111-111111111111";
inline const std::string kOther = "22222222-2222-4222-8222-222222222222";

class Device {
 public:
  explicit Device(std::int64_t now_ms = kRunNowMs) : clock_(now_ms) {
    auto store = open_store((dir_ / "brindo.db").string(), clock_);
    if (!store) ADD_FAILURE() << store.error().full();
    shared_ = std::make_unique<SharedStore>(std::move(*store));
  }

  SharedStore& shared() { return *shared_; }

  FixedClock& clock() { return clock_; }
  std::filesystem::path files() const { return dir_ / "files"; }
  std::filesystem::path db_path() const { return dir_ / "brindo.db"; }

  // Runs `work` with the store held.
  template <class F>
  auto with(F&& work) {
    auto guard = lock_store(*shared_);
    EXPECT_TRUE(guard);
    return work(**guard);
  }

  Result<SyncReport> sync(bool with_files = true, std::shared_ptr<HttpTransport> agent = nullptr) {
    SyncRunOptions options;
    if (with_files) options.files_folder = files();
    options.agent = std::move(agent);
    return run_sync(*shared_, options);
  }
  // A run that must succeed.
  SyncReport synced(bool with_files = true) {
    auto report = sync(with_files);
    EXPECT_TRUE(report) << report.error().full();
    return report ? *report : SyncReport{};
  }

  std::string enable(const std::string& url, std::optional<std::string> code = std::nullopt) {
    return with([&](Store& s) {
      auto r = enable_sync(s, url, code);
      EXPECT_TRUE(r) << r.error().full();
      return r.value_or("");
    });
  }

  // Writes fields of one row in one transaction, creating the row when needed.
  void write(EntityKind kind, const std::string& id, const FieldValues& fields) {
    with([&](Store& s) { write_row(s, kind, id, fields); });
  }
  Json field(EntityKind kind, const std::string& id, const char* name) {
    return with([&](Store& s) { return get_field(s, kind, id, name).value(); });
  }
  std::optional<std::string> meta(std::string_view key) {
    return with([&](Store& s) { return meta_get(s, key).value(); });
  }
  std::int64_t unsynced() {
    return with([](Store& s) {
      return s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM changes WHERE synced = 0")
          .value();
    });
  }

  // A copy of the database as it stands now.
  void snapshot(const std::filesystem::path& to) {
    with([&](Store& s) { ASSERT_OK(vacuum_into(s.conn, to.string())); });
  }
  // Puts a snapshot back in place of the database, as a power cut that lost the commits made
  // after it would leave the device.
  void restore(const std::filesystem::path& from) {
    shared_.reset();
    const std::filesystem::path db = dir_ / "brindo.db";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
    std::filesystem::copy_file(from, db);
    auto store = open_store(db.string(), clock_);
    if (!store) ADD_FAILURE() << store.error().full();
    shared_ = std::make_unique<SharedStore>(std::move(*store));
  }

 private:
  TempDir dir_;
  FixedClock clock_;
  std::unique_ptr<SharedStore> shared_;
};

// Attaches a new file named `name` holding `content` (written in `scratch` first) to the task
// `task` on `d`; gives the attachment id.
inline std::string attach_file(Device& d, const std::filesystem::path& scratch,
                               const std::string& name, const std::string& content,
                               const std::string& task = kTask) {
  const std::filesystem::path source = scratch / name;
  std::ofstream(source, std::ios::binary) << content;
  return d.with([&](Store& s) {
    const std::filesystem::path sources[] = {source};
    auto ids = attach_files(s, d.files(), task, sources);
    EXPECT_TRUE(ids) << ids.error().full();
    return ids ? ids->front() : std::string();
  });
}

class SyncRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.port = 0;
    options_.hold = std::chrono::milliseconds(300);
    options_.db_path = server_dir_ / "sync.db";
    options_.test_faults = true;
    // Devices make accounts from one address, on whatever disk the machine has.
    options_.accounts_per_address = 0;
    options_.new_account_bytes = 0;
    configure(options_);
    server_ = ASSERT_VALUE(sync_server::SyncServer::start(options_));
  }
  virtual void configure(sync_server::ServerOptions&) {}

  // Stops the server, runs `while_stopped` on its files, and starts it again on the same port.
  void restart_server(const std::function<void(const std::filesystem::path& db)>& while_stopped) {
    options_.port = server_->port();
    server_.reset();
    while_stopped(options_.db_path);
    server_ = ASSERT_VALUE(sync_server::SyncServer::start(options_));
  }

  // The server's database copied aside (`copy_server`), and later put back in place of the one
  // it became (`put_back_server`), as a restore from an older backup would.
  void copy_server(const std::string& name = "copy.db") {
    restart_server([&](const std::filesystem::path& db) {
      std::filesystem::copy_file(db, server_dir_ / name);
    });
  }
  void put_back_server(const std::string& name = "copy.db") {
    restart_server([&](const std::filesystem::path& db) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
      std::filesystem::copy_file(server_dir_ / name, db);
    });
  }

  std::string url() const { return server_->base_url(); }
  sync_server::SyncServer& server() { return *server_; }

  void fault(const Json& description) {
    auto parsed = ASSERT_VALUE(sync_server::Fault::from_json(description));
    server_->faults().add(parsed);
  }

  // A device that made a new account, and one that joined it by code; both synced once.
  std::string pair(Device& first, Device& second) {
    const std::string code = first.enable(url());
    first.synced();
    second.enable(url(), code);
    second.synced();
    return code;
  }

  TempDir server_dir_;
  sync_server::ServerOptions options_;
  std::unique_ptr<sync_server::SyncServer> server_;
};

}  // namespace brindo::testing
