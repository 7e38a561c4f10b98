#pragma once
// What this device remembers of a server log's identity, so that it notices when the server
// lost part of a log that the device had read or pushed to (its database put back from an
// older copy, a disk that dropped commits) and gives the server back what it holds.
//
// Every pull names the server's openings of its database that the device read the log under
// (LogIdentity), newest first, each with the position at which its reading under it began. A
// server that answers with another opening says up to which position (`since`) its log still
// holds all that the named openings saw: when the device read or pushed beyond it, the log is
// behind the device. The device then reads the log again from there (the seqs after it may now
// name other blobs) and sends again what it holds: for the account every change of its log,
// for a space the whole shared project; upload marks above `since` go, so those files go again.
//
// The seq of every push the server acknowledges is kept with the opening that gave it. Pushes
// under the opening the device last read under count like what it read. Pushes under an
// opening it has not read under yet (the server restarted since its last pull) wait for a pull:
// one answered by that same opening holds them; one answered by another cannot vouch for them,
// so the device asks the server about that opening alone: a server that still holds all of
// them says so, and only one that does not makes the device read again from before the first
// of them and send what it holds again.
//
//   sync_log_ids, sync_pushed, sync_receipts       the account's log
//   space_log_ids:{space}, space_pushed:{space},   a space's log
//   space_receipts:{space}
//   file_up:{id}, file_up:{space}:{id}             the seq of the blob that carried the file
//                                                  ("1" from earlier versions, and for files
//                                                  over the size limit, never sent)

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/sync_client.h"

namespace brindo {

inline constexpr std::size_t kKnownLogIds = 8;

// The meta keys of one log, and the prefix of its upload marks.
struct LogKeys {
  std::string ids;
  std::string pushed;
  std::string receipts;
  std::string uploads;  // "file_up:" for the account, "file_up:{space}:" for a space
  std::string after;    // the position
};
LogKeys account_log_keys();
LogKeys space_log_keys(std::string_view space);

// The seqs an opening the device has not read under gave its pushes.
struct OpeningReceipts {
  std::string log;
  std::int64_t first = 0;
  std::int64_t last = 0;

  friend bool operator==(const OpeningReceipts&, const OpeningReceipts&) = default;
};

struct KnownLog {
  std::vector<std::string> ids;     // read under, newest first
  std::vector<std::int64_t> froms;  // where reading under each began (0 when not known)
  std::int64_t pushed = 0;          // the highest seq ids.front() gave a push
  std::vector<OpeningReceipts> receipts;

  // The ids as a pull names them, with where reading under each began.
  LogNames names() const;
};

[[nodiscard]] Result<KnownLog> read_known_log(Store& store, const LogKeys& keys);

enum class LogFinding {
  Same,     // the opening the device knows, or a server that names none
  Adopted,  // another opening that still holds all the device read and pushed
  Behind,   // another opening whose log lost part of it, or one that cannot vouch for it
};

struct LogCheck {
  LogFinding finding = LogFinding::Same;
  std::int64_t since = 0;    // Behind: up to where the server still holds what the device had
  std::int64_t reread = 0;   // Behind: where to read again from (never past the position)
  std::int64_t reached = 0;  // the furthest the device had read or pushed
  KnownLog keep;             // Adopted, Behind: what to remember of the log from now on
};

// What a pull that named one opening alone was told: up to where the server's log holds what
// that opening gave.
struct Vouch {
  std::string log;
  std::int64_t held = 0;
};

// Judges a pull's reply for a device at `position` that knows `known`. A device that knows no
// id yet takes the server's as it stands, unless a push went to another opening. Pushes under
// another opening than the one that answered count as held only as far as `vouches` say.
LogCheck check_log(const KnownLog& known, const LogIdentity& told, std::int64_t position,
                   std::span<const Vouch> vouches = {});

// A pull naming `names` from `after` on, giving what the server said of its log.
using LogAsk = std::function<Result<LogIdentity>(const LogNames& names, std::int64_t after)>;

// check_log, but before it finds the log behind for pushes under openings other than the one
// that answered, asks the server about each of those openings alone (a restart between a push
// and its pull loses nothing, a put-back may).
[[nodiscard]] Result<LogCheck> check_log_asking(const KnownLog& known, const LogIdentity& told,
                                                std::int64_t position, const LogAsk& ask);

// The device read the log on this server before, and the server no longer knows the account:
// everything is read again from 0.
LogCheck lost_whole_log(const KnownLog& known, std::int64_t position);

// After a check that found another opening: keeps what it says. Nothing for Same.
[[nodiscard]] Status keep_log_identity(Store& store, const LogKeys& keys, const LogCheck& check);

// Keeps the seq of an acknowledged push with the opening that gave it (see above). A reply
// that names no opening or no seq is passed over.
[[nodiscard]] Status note_pushed(Store& store, const LogKeys& keys, const PushReceipt& receipt);

// For Behind, besides keep_log_identity: the position goes back to `reread`, the pushes are
// forgotten, and the upload marks above `since` go (the server may not hold their files). What
// else to send again is the caller's.
[[nodiscard]] Status read_log_again(Store& store, const LogKeys& keys, const LogCheck& check);

// The one line that says so; `what` names the log ("the account's log", ...).
std::string behind_line(std::string_view what, const LogCheck& check);

}  // namespace brindo
