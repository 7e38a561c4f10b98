#pragma once
// A shell on a recording platform and a fake clock, over a fresh data folder in a temporary
// folder. start() runs the program as the process entry would (the setup included) and lets
// the threads settle; the test then plays desktop events and moves the clock. Tear-down stops
// the clock, which ends every shell thread, before the shell goes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/store.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/support/fake_shell_clock.h"
#include "shell/support/recording_platform.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo::testing {

inline constexpr const char* kProgram = "/opt/brindo/brindo";

// A sync that never has anything to do (no test here stores a sync code).
class IdleSync final : public SyncBackend {
 public:
  Result<SyncReport> run(AppState&, const std::filesystem::path&) override { return SyncReport{}; }
  Result<bool> wait(AppState&) override { return false; }
  void stop() override {}
};

// Records each backup call: the folder, keep and date.
class RecordingBackups final : public Backups {
 public:
  std::vector<Status> backup_all(Connection&, const std::vector<std::filesystem::path>& folders,
                                 std::uint64_t keep, std::string_view date) override {
    std::lock_guard lock(mutex_);
    for (const auto& f : folders)
      calls_.push_back(f.string() + " " + std::to_string(keep) + " " + std::string(date));
    return std::vector<Status>(folders.size());
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The environment of a start with `args` after the program path and its data in `data_folder`.
inline ShellEnvironment shell_environment(const std::filesystem::path& data_folder,
                                          std::vector<std::string> args = {}) {
  ShellEnvironment env;
  env.args = {kProgram};
  env.args.insert(env.args.end(), args.begin(), args.end());
  env.program = kProgram;
  env.data_folder = [data_folder] { return Result<std::filesystem::path>(data_folder); };
  return env;
}

class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() = default;
  ~ShellFixture() override {
    clock.stop();
    shell.reset();
  }

  std::filesystem::path data_folder() const { return dir / "data"; }
  std::filesystem::path default_db() const { return data_folder() / "brindo.db"; }

  // The environment of a start with `args` after the program path.
  ShellEnvironment environment(std::vector<std::string> args = {}) const {
    return shell_environment(data_folder(), std::move(args));
  }

  // Runs the program; gives run()'s status once the threads settled.
  int start(ShellEnvironment env) {
    Backups& writer = backup_writer != nullptr ? *backup_writer : backups;
    shell = std::make_unique<Shell>(ShellParts{platform, clock, clock.threads(), writer, *sync},
                                    std::move(env));
    int status = shell->run();
    clock.settle();
    return status;
  }
  int start() { return start(environment()); }

  // A page call through the bridge; its reply once it comes.
  std::future<Result<Json>> send(const std::string& name, Json args = Json::object()) {
    auto reply = std::make_shared<std::promise<Result<Json>>>();
    auto answer = reply->get_future();
    shell->on_command(CommandCall{name, CommandPayload(std::move(args)),
                                  [reply](Result<Json> r) { reply->set_value(std::move(r)); },
                                  nullptr});
    return answer;
  }

  // A page call through the bridge; waits for its reply.
  Result<Json> call(const std::string& name, Json args = Json::object()) {
    return send(name, std::move(args)).get();
  }

  // The store of the running shell, for a look or a change outside every command.
  template <class F>
  void with_store(F&& use) {
    StoreGuard guard = shell->app()->shared().lock();
    use(*guard);
  }

  TempDir dir;
  FakeShellClock clock{kDefaultNowMs};
  RecordingPlatform platform;
  RecordingBackups backups;
  Backups* backup_writer = nullptr;  // the backup thread's writer when set, else `backups`
  std::unique_ptr<SyncBackend> sync = std::make_unique<IdleSync>();
  std::unique_ptr<Shell> shell;
};

}  // namespace brindo::testing
