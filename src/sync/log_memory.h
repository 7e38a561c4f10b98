#pragma once
// What this device remembers of a server log's identity, so that it notices when the server
// lost part of a log that the device had read or pushed to (its database put back from an
// older copy, a disk that dropped commits) and gives the server back what it holds.
//
// Every pull names the server's current opening of its database (LogIdentity). Per log the
// device keeps, in `meta`, the ids it read under (newest first, at most kKnownLogIds) and the
// highest seq the server gave one of its pushes, and names the ids in every pull. A server
// that answers with another id says from which position (`since`) its log still holds all
// that the named ids saw: when the device read or pushed beyond it, the log is behind the
// device. The device then reads the log again from `since` (the seqs after it may now name
// other blobs) and sends again what it holds: for the account every change of its log, for a
// space the whole shared project; upload marks above `since` go, so those files go again.
//
//   sync_log_ids, sync_pushed                      the account's log
//   space_log_ids:{space}, space_pushed:{space}    a space's log
//   file_up:{id}, file_up:{space}:{id}             the seq of the blob that carried the file
//                                                  ("1" from earlier versions, and for files
//                                                  over the size limit, never sent)

#include <cstdint>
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
  std::string uploads;  // "file_up:" for the account, "file_up:{space}:" for a space
  std::string after;    // the position
};
LogKeys account_log_keys();
LogKeys space_log_keys(std::string_view space);

struct KnownLog {
  std::vector<std::string> ids;
  std::int64_t pushed = 0;

  // The ids as a pull names them: joined by ",".
  std::string header() const;
};

[[nodiscard]] Result<KnownLog> read_known_log(Store& store, const LogKeys& keys);

enum class LogFinding {
  Same,     // the opening the device knows, or a server that names none
  Adopted,  // another opening that still holds all the device read and pushed
  Behind,   // another opening whose log lost part of it
};

struct LogCheck {
  LogFinding finding = LogFinding::Same;
  std::int64_t since = 0;    // Behind: where to read again from
  std::int64_t reached = 0;  // the furthest the device had read or pushed
  std::string ids;           // Adopted, Behind: the ids to keep, joined by ","
};

// Judges a pull's reply for a device at `position` that knows `known`. A device that knows no
// id yet takes the server's as it stands.
LogCheck check_log(const KnownLog& known, const LogIdentity& told, std::int64_t position);

// After a check that found another opening: keeps the ids. Nothing for Same.
[[nodiscard]] Status keep_log_identity(Store& store, const LogKeys& keys, const LogCheck& check);

// Raises the log's pushed seq to the receipt's, when the opening that gave it is the one this
// device read the log under last. A push into an opening the device has not read under yet is
// left out: the next pull judges that opening.
[[nodiscard]] Status note_pushed(Store& store, const LogKeys& keys, const PushReceipt& receipt);

// For Behind, besides keep_log_identity: the position goes back to `since`, the pushed seq is
// forgotten, and the upload marks above `since` go (the server may not hold their files). What
// else to send again is the caller's.
[[nodiscard]] Status read_log_again(Store& store, const LogKeys& keys, const LogCheck& check);

// The one line that says so; `what` names the log ("the account's log", ...).
std::string behind_line(std::string_view what, const LogCheck& check);

}  // namespace brindo
