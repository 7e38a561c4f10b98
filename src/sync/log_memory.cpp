/*
 * Remembers which openings of a server log this device read and pushed under, and judges from a
 * pull's reply whether the log still holds all of it. The memory lives as text in meta keys:
 * read_known_log loads it, and note_pushed adds each acknowledged push. On a pull, check_log or
 * check_log_asking compares it with the server's answer without writing anything. The resulting
 * LogCheck is then stored by keep_log_identity, or by read_log_again when the log is behind, which
 * also moves the position back and drops upload marks.
 */
#include "sync/log_memory.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/store/meta_keys.h"
#include "sync/log_position.h"

namespace brindo {
namespace {

// Stands for "the server holds everything", since no position can be greater than it.
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further comma, find gives npos and min turns it into the end of the text, so the
    // last piece is kept. Empty pieces are skipped: ",a,,b" gives "a" and "b".
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// A stored position: digits only, within range.
std::optional<std::int64_t> stored_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a minus sign and stops quietly at the first character that is no digit, so
  // both are checked here: "-5" and "12x" are refused.
  if (text.empty() || text.front() == '-' || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// An entry "{head}@{tail}" split at its last "@"; without one, the whole entry and no tail
// (earlier versions kept bare ids).
std::pair<std::string_view, std::optional<std::string_view>> split_at(std::string_view entry) {
  const std::size_t at = entry.rfind('@');
  if (at == std::string_view::npos) return {entry, std::nullopt};
  return {entry.substr(0, at), entry.substr(at + 1)};
}

// Two ids with starts 12 and 0 become "a@12,b@0", the form read_known_log takes apart.
std::string ids_text(const KnownLog& log) {
  std::string out;
  for (std::size_t k = 0; k < log.ids.size(); ++k) {
    if (!out.empty()) out += ',';
    out += log.ids[k] + "@" + std::to_string(k < log.froms.size() ? log.froms[k] : 0);
  }
  return out;
}

std::string receipts_text(const std::vector<OpeningReceipts>& receipts) {
  std::string out;
  for (const OpeningReceipts& r : receipts) {
    if (!out.empty()) out += ',';
    out += r.log + "@" + std::to_string(r.first) + "-" + std::to_string(r.last);
  }
  return out;
}

std::optional<std::pair<std::int64_t, std::int64_t>> read_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = stored_number(text.substr(0, dash));
  const auto last = stored_number(text.substr(dash + 1));
  if (!first || !last) return std::nullopt;
  return std::pair(*first, *last);
}

// `told` first with `from`, then the ids known before, at most kKnownLogIds.
KnownLog with_front(const KnownLog& known, const std::string& told, std::int64_t from) {
  // Only ids and starts are carried over: `pushed` stays 0 and `receipts` empty, so a caller that
  // wants a pushed seq kept must set it. With kKnownLogIds ids already known, a new one pushes out
  // the oldest.
  KnownLog kept;
  kept.ids.push_back(told);
  kept.froms.push_back(from);
  for (std::size_t k = 0; k < known.ids.size() && kept.ids.size() < kKnownLogIds; ++k) {
    if (known.ids[k] == told) continue;
    kept.ids.push_back(known.ids[k]);
    kept.froms.push_back(k < known.froms.size() ? known.froms[k] : 0);
  }
  return kept;
}

// All three keys are written together, so storing the result of a check also clears the receipts
// it has settled.
Status write_known_log(Store& store, const LogKeys& keys, const KnownLog& log) {
  BRINDO_TRY(meta_set(store, keys.ids, ids_text(log)));
  BRINDO_TRY(meta_set(store, keys.pushed,
                      log.pushed > 0 ? std::optional(std::to_string(log.pushed)) : std::nullopt));
  return meta_set(store, keys.receipts,
                  log.receipts.empty() ? std::nullopt : std::optional(receipts_text(log.receipts)));
}

}  // namespace

LogKeys account_log_keys() {
  return LogKeys{std::string(meta_key::kSyncLogIds), std::string(meta_key::kSyncPushed),
                 std::string(meta_key::kSyncReceipts), std::string(meta_key::kFileUpPrefix),
                 std::string(meta_key::kSyncAfter)};
}

LogKeys space_log_keys(std::string_view space) {
  return LogKeys{meta_key::space_log_ids(space), meta_key::space_pushed(space),
                 meta_key::space_receipts(space), meta_key::file_up_in_space(space, ""),
                 meta_key::space_after(space)};
}

// Gives two parallel comma lists, such as "a,b" and "12,0"; the nth start belongs to the nth id.
LogNames KnownLog::names() const {
  LogNames names;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (k > 0) {
      names.ids += ',';
      names.froms += ',';
    }
    names.ids += ids[k];
    names.froms += std::to_string(k < froms.size() ? froms[k] : 0);
  }
  return names;
}

Result<KnownLog> read_known_log(Store& store, const LogKeys& keys) {
  KnownLog known;
  const std::string ids = BRINDO_TRY(meta_get(store, keys.ids)).value_or("");
  for (const std::string_view entry : split_commas(ids)) {
    const auto [id, tail] = split_at(entry);
    const auto from = tail ? stored_number(*tail) : std::nullopt;
    // An entry whose tail is no valid number is taken whole as an id with start 0, so "x@y" stays
    // "x@y". Receipts without a readable range are dropped instead.
    known.ids.emplace_back(from ? id : entry);
    known.froms.push_back(from.value_or(0));
  }
  known.pushed = BRINDO_TRY(read_log_position(store, keys.pushed));
  const std::string receipts = BRINDO_TRY(meta_get(store, keys.receipts)).value_or("");
  for (const std::string_view entry : split_commas(receipts)) {
    const auto [log, tail] = split_at(entry);
    if (const auto range = tail ? read_range(*tail) : std::nullopt)
      known.receipts.push_back(OpeningReceipts{std::string(log), range->first, range->second});
  }
  return known;
}

LogCheck check_log(const KnownLog& known, const LogIdentity& told, std::int64_t position,
                   std::span<const Vouch> vouches) {
  LogCheck check;
  if (told.id.empty()) return check;
  const bool same = !known.ids.empty() && known.ids.front() == told.id;
  // A first id, or a server that finds the newest one it was told of among its own: nothing
  // the device read can be missing.
  std::int64_t since = kNoLimit;
  if (!same && !known.ids.empty()) since = told.since.value_or(kNoLimit);
  // Under the same opening `known.pushed` is left out, as that opening's own log gave those seqs.
  // Under another it counts: at position 90 with 120 pushed and `since` 100, 120 is beyond 100, so
  // the log is behind and is reread from min(100, 90) = 90.
  std::int64_t reached = same ? position : std::max(position, known.pushed);
  bool lost = reached > since;
  // Pushes under the answering opening are in its log, and so are those under another that
  // the server vouches for; from the first of any other, everything is read and sent again.
  std::vector<const OpeningReceipts*> held{};
  bool elsewhere = false;
  for (const OpeningReceipts& r : known.receipts) {
    if (r.log == told.id) {
      held.push_back(&r);
      continue;
    }
    elsewhere = true;
    const auto vouch = std::find_if(vouches.begin(), vouches.end(),
                                    [&](const Vouch& v) { return v.log == r.log; });
    if (vouch != vouches.end() && vouch->held >= r.last) {
      held.push_back(&r);
      continue;
    }
    lost = true;
    reached = std::max(reached, r.last);
    const std::int64_t kept = vouch != vouches.end() ? vouch->held : r.first - 1;
    // A partial vouch never lifts the limit above the seq before the first push. For receipts 40
    // to 45, no vouch gives 39, a vouch up to 42 still gives 39, and one up to 30 gives 30.
    since = std::min(since, std::max<std::int64_t>(std::min(kept, r.first - 1), 0));
  }
  if (same && !elsewhere) return check;
  check.since = since;
  check.reached = reached;
  if (lost) {
    check.finding = LogFinding::Behind;
    check.reread = std::min(since, position);
    check.keep = with_front(known, told.id, check.reread);
    // Reading under this opening had already begun, so an earlier start is not replaced by a later
    // one.
    if (same) check.keep.froms.front() = std::min(known.froms.front(), check.reread);
    return check;
  }
  check.finding = LogFinding::Adopted;
  // The held pushes now count as pushed under the answering opening, and reading under it
  // begins before the first of them.
  std::int64_t from = position;
  // A pushed seq belongs to the opening that gave it, so after a change it starts from 0 and grows
  // only from held receipts. At position 50, held receipts 40 to 45 give a start of 39 and a
  // pushed seq of 45.
  std::int64_t pushed = same ? known.pushed : 0;
  for (const OpeningReceipts* r : held) {
    from = std::min(from, r->first - 1);
    pushed = std::max(pushed, r->last);
  }
  check.keep = with_front(known, told.id, std::max<std::int64_t>(from, 0));
  if (same) check.keep.froms.front() = std::min(known.froms.front(), check.keep.froms.front());
  check.keep.pushed = pushed;
  return check;
}

Result<LogCheck> check_log_asking(const KnownLog& known, const LogIdentity& told,
                                  std::int64_t position, const LogAsk& ask) {
  // Judged first without vouches, which counts the pushes under other openings as lost. If even
  // that does not find the log behind, no request is needed.
  LogCheck check = check_log(known, told, position);
  if (check.finding != LogFinding::Behind) return check;
  // Asked about one opening alone, the server says how far its log holds what that opening
  // gave (and nothing about it when it is the opening that answers, which the receipts here
  // are not). An answer from yet another opening vouches for nothing.
  std::vector<Vouch> vouches;
  for (const OpeningReceipts& r : known.receipts) {
    if (r.log == told.id) continue;
    // The start named is the seq just before the first push, so first 40 asks with "39", and never
    // below 0.
    const LogNames names{r.log, std::to_string(std::max<std::int64_t>(r.first - 1, 0))};
    const LogIdentity answer = BRINDO_TRY(ask(names, std::max(position, r.last)));
    if (answer.id == told.id && answer.since) vouches.push_back(Vouch{r.log, *answer.since});
  }
  // With no vouch a second judgement would come out the same. Otherwise the whole check runs
  // again, and it may still find the log behind.
  if (vouches.empty()) return check;
  return check_log(known, told, position, vouches);
}

// `since` and `reread` keep their default of 0. The ids stay known but their starts go to 0, and
// the pushed seq and receipts are left empty.
LogCheck lost_whole_log(const KnownLog& known, std::int64_t position) {
  LogCheck check;
  check.finding = LogFinding::Behind;
  check.reached = std::max(position, known.pushed);
  for (const OpeningReceipts& r : known.receipts) check.reached = std::max(check.reached, r.last);
  check.keep.ids = known.ids;
  check.keep.froms.assign(known.ids.size(), 0);
  return check;
}

Status keep_log_identity(Store& store, const LogKeys& keys, const LogCheck& check) {
  if (check.finding == LogFinding::Same) return {};
  return write_known_log(store, keys, check.keep);
}

Status note_pushed(Store& store, const LogKeys& keys, const PushReceipt& receipt) {
  if (receipt.log.empty() || receipt.seq <= 0) return {};
  KnownLog known = BRINDO_TRY(read_known_log(store, keys));
  if (!known.ids.empty() && known.ids.front() == receipt.log) {
    // The stored seq only grows, so an acknowledgement with a lower seq changes nothing.
    if (receipt.seq <= known.pushed) return {};
    return meta_set(store, keys.pushed, std::to_string(receipt.seq));
  }
  auto found = std::find_if(known.receipts.begin(), known.receipts.end(),
                            [&](const OpeningReceipts& r) { return r.log == receipt.log; });
  if (found == known.receipts.end()) {
    known.receipts.push_back(OpeningReceipts{receipt.log, receipt.seq, receipt.seq});
  } else {
    // The range widens to take in the new seq, whatever order they come in: 42, 40 and 45 end as
    // 40 to 45.
    found->first = std::min(found->first, receipt.seq);
    found->last = std::max(found->last, receipt.seq);
  }
  return meta_set(store, keys.receipts, receipts_text(known.receipts));
}

Status read_log_again(Store& store, const LogKeys& keys, const LogCheck& check) {
  BRINDO_TRY(keep_log_identity(store, keys, check));
  // The position goes back to `reread` but marks are judged by `since`, which can be higher: with
  // `reread` 90 and `since` 100, a mark of 95 stays because the server still holds that blob.
  BRINDO_TRY(meta_set(store, keys.after, std::to_string(check.reread)));
  // The account's marks are "file_up:{id}" and a space's "file_up:{space}:{id}": an account
  // mark has no ":" after its prefix.
  auto forget = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM meta WHERE substr(key, 1, length(?1)) = ?1 AND "
      "(?2 OR instr(substr(key, length(?1) + 1), ':') = 0) AND CAST(value AS INTEGER) > ?3"));
  // The flag is 1 for a space, whose prefix already names it, and 0 for the account, whose shorter
  // prefix also begins the marks of spaces and needs the ":" test to spare them.
  BRINDO_TRY(forget->execute(
      {keys.uploads, keys.uploads != meta_key::kFileUpPrefix ? 1 : 0, check.since}));
  return {};
}

std::string behind_line(std::string_view what, const LogCheck& check) {
  return "The sync server has lost part of " + std::string(what) + ": it holds it up to " +
         std::to_string(check.since) + ", and this device had come to " +
         std::to_string(check.reached) +
         " (was the server put back from an older copy?). Reading it again from " +
         std::to_string(check.reread) + " and sending what this device holds again.";
}

}  // namespace brindo
