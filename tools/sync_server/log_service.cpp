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

Checked<void> SyncService::new_accounts_room(const std::string& owner, bool is_file,
                                             std::size_t size, std::size_t unwritten) {
  if (options_.new_account_bytes == 0) return {};
  const std::int64_t since = options_.clock->now_ms() - kNewAccountMs;
  const auto made = STORE_TRY(db_->account_created_ms(owner));
  if (!made || *made <= since) return {};
  const std::int64_t stored = STORE_TRY(db_->stored_bytes_of_accounts_since(since));
  if (stored + static_cast<std::int64_t>(size) <= options_.new_account_bytes &&
      !disk_short_of(unwritten, options_.new_account_bytes))
    return {};
  // A file's refusal says what the devices look for to pause their uploads (for a day, by when
  // the account is no longer new).
  return std::unexpected(error_reply(
      507, is_file ? "attachment space full"
                   : "the sync server's space for new accounts is full; try again in a day"));
}

Checked<std::string> SyncService::push_target(const Credentials& who,
                                              const std::optional<std::string>& space, bool is_file,
                                              std::size_t size, std::size_t unwritten,
                                              bool* registered) {
  // The first push to an account's own log is what makes the account known.
  const bool made = CHECK_TRY(authenticate(who, !space));
  if (registered != nullptr) *registered = made;
  std::string log = account_log(who.account);
  // One quota for all an account stores: what it pushes to a space it created counts with its
  // own log, and so does what the space's other members push there.
  std::string owner = who.account;
  if (space) {
    const SpaceRecord record = CHECK_TRY(member_space(who, *space));
    if (record.closed)
      return std::unexpected(error_reply(410, "the owner stopped sharing this project"));
    log = space_log(*space);
    owner = record.owner;
  }
  const std::int64_t used = STORE_TRY(db_->account_stored_bytes(owner, is_file));
  const std::int64_t quota = is_file ? options_.file_quota_bytes : options_.change_quota_bytes;
  if (used + static_cast<std::int64_t>(size) > quota)
    return std::unexpected(
        error_reply(507, is_file ? "attachment space full" : "change space full"));
  CHECK_TRY(new_accounts_room(owner, is_file, size, unwritten));
  return log;
}

Checked<void> SyncService::push_trial(const Credentials& who,
                                      const std::optional<std::string>& space, bool is_file,
                                      std::size_t size) {
  if (disk_short_of(size)) return std::unexpected(disk_full_reply(is_file));
  Lock lock(mutex_);
  auto trial = STORE_TRY(DbTxn::begin(*db_));
  CHECK_TRY(push_target(who, space, is_file, size, size));
  return {};
}

PushedBlob SyncService::incoming_blob(const Credentials& who,
                                      const std::optional<std::string>& space, bool is_file,
                                      std::optional<std::size_t> declared) {
  return PushedBlob(
      files_,
      [this, who, space, is_file, declared](std::size_t arrived) {
        return push_trial(who, space, is_file, declared.value_or(arrived));
      },
      [this, is_file](const Error& error) { return write_failure(error, is_file); });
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
  // A blob kept in memory meets the disk's floor here; one in a file met it before its first
  // byte went there.
  if (!blob.in_file() && disk_short_of(blob.size()))
    return std::unexpected(disk_full_reply(is_file));

  // Writing and syncing tens of megabytes takes up to a second on a busy disk: a large blob went
  // to a file of its own as it arrived, without the mutex, so that every other call goes on
  // meanwhile (its checks were tried before its first byte was written there).
  CHECK_TRY(blob.finish());
  PendingBlobFile* file = blob.file();
  if (file != nullptr && options_.blob_file_written) options_.blob_file_written();

  Lock lock(mutex_);
  // Outside the transaction: the opening's row must not go with a rollback.
  if (auto recorded = db_->record_epoch(); !recorded)
    return std::unexpected(write_failure(recorded.error(), is_file));
  auto txn = STORE_TRY(DbTxn::begin(*db_));
  bool registered = false;
  const std::string log = CHECK_TRY(push_target(who, space, is_file, blob.size(),
                                                file != nullptr ? 0 : blob.size(), &registered));
  auto seq = db_->append_blob(log, who.device, is_file, blob.data(),
                              file != nullptr ? file->name() : std::string_view(),
                              static_cast<std::int64_t>(blob.size()));
  if (auto stored = seq ? txn.commit() : Status(std::unexpected(seq.error())); !stored)
    return std::unexpected(write_failure(stored.error(), is_file));
  if (file != nullptr) file->keep();
  if (registered) registrations_.made(who.peer, options_.clock->now_ms());
  wake_waiters(log);
  return Json{{"seq", *seq}};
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

Checked<PollOutcome> SyncService::wait(const Credentials& who, std::int64_t after,
                                       const std::vector<SpacePosition>& spaces,
                                       const std::string& peer, std::shared_ptr<PollPlace> place) {
  const auto now = PollPlace::Clock::now();
  Lock lock(mutex_);
  CHECK_TRY(authenticate(who, false));
  if (STORE_TRY(changed_since(who, after, spaces))) return PollOutcome{{{"changed", true}}, {}};
  if (stopping_ || (place && now >= place->until())) return PollOutcome{{{"changed", false}}, {}};
  if (!place) {
    // A poll beyond its account's share, its address's or the server's answers at once instead
    // of waiting, so that no one account or address takes every place.
    std::vector<std::string> logs{account_log(who.account)};
    for (const auto& position : spaces) logs.push_back(space_log(position.space));
    // Taken with the mutex held, past the look at the logs: a change from now on wakes it.
    place = polls_.take(who.account, peer, std::move(logs), now + options_.hold);
    if (!place) return PollOutcome{{{"changed", false}}, {}};
  }
  return PollOutcome{{{"changed", false}}, std::move(place)};
}

}  // namespace brindo::sync_server
