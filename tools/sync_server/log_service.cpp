// The log calls of SyncService: pull, push and the long poll.

#include "sync_server/pushed_blob.h"
#include "sync_server/service_try.h"

namespace brindo::sync_server {
namespace {

// The most bytes of blobs kept in rows that one pull page holds in memory (and at least one
// blob): a page of larger blobs reads them from their files as it is sent.
constexpr std::int64_t kPageRowBytes = std::int64_t{1} << 20;

}  // namespace

Result<std::vector<StoredBlob>> SyncService::page_blobs(const std::string& log, std::int64_t after,
                                                        PageFaults faults) {
  auto blobs = BRINDO_TRY(
      db_->blobs_after(log, after, options_.page_bytes, options_.page_items, kPageRowBytes));
  if (faults.stuck) {
    if (blobs.empty()) {
      if (auto old = BRINDO_TRY(db_->newest_blob_up_to(log, after))) blobs.push_back(*old);
    } else {
      for (auto& b : blobs) b.seq = after;
    }
  }
  if (faults.replay)
    if (auto old = BRINDO_TRY(db_->newest_blob_up_to(log, after)))
      blobs.insert(blobs.begin(), *old);
  return blobs;
}

Result<std::vector<PullPage::Item>> SyncService::open_blob_files(
    std::vector<StoredBlob> page) const {
  std::vector<PullPage::Item> items;
  items.reserve(page.size());
  for (auto& b : page) {
    std::optional<RegularFile> file;
    if (!b.file.empty()) file = BRINDO_TRY(files_.open(b.file, static_cast<std::size_t>(b.size)));
    items.push_back(
        PullPage::Item{b.seq, std::move(b.device), std::move(b.data), std::move(file), b.size});
  }
  return items;
}

Checked<std::unique_ptr<PullPage>> SyncService::pull(const Credentials& who,
                                                     const std::optional<std::string>& space,
                                                     std::int64_t after, PageFaults faults,
                                                     std::span<const NamedOpening> known,
                                                     LogMark* mark) {
  if (space && !is_space_id(*space)) return std::unexpected(error_reply(400, "bad space id"));
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  std::optional<SpaceRecord> record;
  if (space) record = CHECK_TRY(member_space(who, *space));
  const std::string log = space ? space_log(*space) : account_log(who.account);
  if (mark != nullptr) *mark = LogMark{db_->epoch().id, STORE_TRY(db_->since_for(log, known))};
  auto page = STORE_TRY(page_blobs(log, after, faults));
  // A page of megabytes takes a while to read from its files and send: every other call goes
  // on meanwhile. A file, once a row names it, never changes.
  lock.unlock();
  auto items = STORE_TRY(open_blob_files(std::move(page)));
  return std::make_unique<PullPage>(
      std::move(items), record ? std::optional(record->closed) : std::nullopt, faults.corrupt);
}

Checked<Json> SyncService::pull_json(const Credentials& who,
                                     const std::optional<std::string>& space, std::int64_t after,
                                     PageFaults faults) {
  auto page = CHECK_TRY(pull(who, space, after, faults));
  std::string text;
  for (;;) {
    const std::string piece = STORE_TRY(page->next());
    if (piece.empty()) break;
    text += piece;
  }
  return STORE_TRY(parse_json(text));
}

Checked<std::string> SyncService::push_target(const Credentials& who,
                                              const std::optional<std::string>& space, bool is_file,
                                              std::size_t size) {
  // The first push to an account's own log is what makes the account known.
  CHECK_TRY(authenticate(who, !space));
  std::string log = account_log(who.account);
  if (space) {
    const SpaceRecord record = CHECK_TRY(member_space(who, *space));
    if (record.closed)
      return std::unexpected(error_reply(410, "the owner stopped sharing this project"));
    log = space_log(*space);
  }
  const std::int64_t used = STORE_TRY(db_->stored_bytes(log, is_file));
  const std::int64_t quota = is_file ? options_.file_quota_bytes : options_.change_quota_bytes;
  if (used + static_cast<std::int64_t>(size) > quota)
    return std::unexpected(
        error_reply(507, is_file ? "attachment space full" : "change space full"));
  return log;
}

Checked<void> SyncService::push_trial(const Credentials& who,
                                      const std::optional<std::string>& space, bool is_file,
                                      std::size_t size) {
  Lock lock(mutex_);
  auto trial = STORE_TRY(DbTxn::begin(*db_));
  CHECK_TRY(push_target(who, space, is_file, size));
  return {};
}

PushedBlob SyncService::incoming_blob(const Credentials& who,
                                      const std::optional<std::string>& space, bool is_file,
                                      std::optional<std::size_t> declared) {
  return PushedBlob(files_, [this, who, space, is_file, declared](std::size_t arrived) {
    return push_trial(who, space, is_file, declared.value_or(arrived));
  });
}

Checked<Json> SyncService::push(const Credentials& who, const std::optional<std::string>& space,
                                bool is_file, std::string_view body) {
  PushedBlob blob = incoming_blob(who, space, is_file, body.size());
  CHECK_TRY(blob.add(body));
  return push(who, space, is_file, blob);
}

Checked<Json> SyncService::push(const Credentials& who, const std::optional<std::string>& space,
                                bool is_file, PushedBlob& blob) {
  if (space && !is_space_id(*space)) return std::unexpected(error_reply(400, "bad space id"));
  if (!is_device_id(who.device))
    return std::unexpected(error_reply(400, "a push needs X-Device: the device id"));
  if (blob.size() == 0) return std::unexpected(error_reply(400, "a push needs a blob"));

  // Writing and syncing tens of megabytes takes up to a second on a busy disk: a large blob went
  // to a file of its own as it arrived, without the mutex, so that every other call goes on
  // meanwhile (its checks were tried before its first byte was written there).
  CHECK_TRY(blob.finish());
  PendingBlobFile* file = blob.file();
  if (file != nullptr && options_.blob_file_written) options_.blob_file_written();

  Lock lock(mutex_);
  auto txn = STORE_TRY(DbTxn::begin(*db_));
  const std::string log = CHECK_TRY(push_target(who, space, is_file, blob.size()));
  const std::int64_t seq = STORE_TRY(db_->append_blob(
      log, who.device, is_file, blob.data(), file != nullptr ? file->name() : std::string_view(),
      static_cast<std::int64_t>(blob.size())));
  STORE_TRY(txn.commit());
  if (file != nullptr) file->keep();
  wake_waiters();
  return Json{{"seq", seq}};
}

Result<bool> SyncService::changed_since(const Credentials& who, std::int64_t after,
                                        const std::vector<SpacePosition>& spaces) {
  if (BRINDO_TRY(db_->last_seq(account_log(who.account))) > after) return true;
  for (const auto& position : spaces) {
    // A space that is gone for the caller, or closed, is news too: the caller's next pull
    // learns it and ends its share, after which it no longer asks about the space.
    const auto space = BRINDO_TRY(db_->find_space(position.space));
    if (!space || space->closed || !BRINDO_TRY(db_->is_member(position.space, who.account)))
      return true;
    if (BRINDO_TRY(db_->last_seq(space_log(position.space))) > position.after) return true;
  }
  return false;
}

bool SyncService::take_poll(const std::string& account, const std::string& peer) {
  const auto count = [](std::map<std::string, std::size_t>& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? std::size_t{0} : it->second;
  };
  const bool peer_full =
      options_.polls_per_address > 0 && count(peer_polls_, peer) >= options_.polls_per_address;
  if (count(waiting_polls_, account) >= options_.polls_per_account || peer_full ||
      all_waiting_polls_ >= max_waiting_polls(options_))
    return false;
  ++waiting_polls_[account];
  ++peer_polls_[peer];
  ++all_waiting_polls_;
  return true;
}

void SyncService::give_back_poll(const std::string& account, const std::string& peer) {
  --all_waiting_polls_;
  if (const auto it = waiting_polls_.find(account); --it->second == 0) waiting_polls_.erase(it);
  if (const auto it = peer_polls_.find(peer); --it->second == 0) peer_polls_.erase(it);
}

Checked<Json> SyncService::wait(const Credentials& who, std::int64_t after,
                                const std::vector<SpacePosition>& spaces, const std::string& peer) {
  const auto deadline = std::chrono::steady_clock::now() + options_.hold;
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  if (STORE_TRY(changed_since(who, after, spaces))) return Json{{"changed", true}};
  // A poll beyond its account's share, its address's or the server's, answers at once instead
  // of waiting, so that long polls never take the threads every other call needs.
  if (!take_poll(who.account, peer)) return Json{{"changed", false}};
  struct GiveBack {
    SyncService& service;
    const std::string& account;
    const std::string& peer;
    ~GiveBack() { service.give_back_poll(account, peer); }  // runs with the mutex held
  } give_back{*this, who.account, peer};
  for (;;) {
    const std::uint64_t seen = generation_;
    const bool woken =
        changed_.wait_until(lock, deadline, [&] { return generation_ != seen || stopping_; });
    if (!woken || stopping_) return Json{{"changed", false}};
    if (STORE_TRY(changed_since(who, after, spaces))) return Json{{"changed", true}};
  }
}

}  // namespace brindo::sync_server
