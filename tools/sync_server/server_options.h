#pragma once
// How a sync server runs: where it listens and stores, how long it holds a long poll, how big a
// pull page and a request body may be, the attachment space, and whether the test faults are on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/wall_clock.h"

namespace brindo::sync_server {

struct ServerOptions {
  std::string host = "127.0.0.1";                      // loopback unless chosen otherwise
  int port = 8787;                                     // 0 picks a free port
  std::filesystem::path db_path;                       // the SQLite file; required
  std::chrono::milliseconds hold{25000};               // longest wait of a long poll
  std::int64_t page_bytes = std::int64_t{8} << 20;     // base64 bytes of blobs per pull page
  std::int64_t page_items = 1000;                      // blobs per pull page
  std::size_t max_body_bytes = std::size_t{64} << 20;  // largest request body
  // What one account may store, in its own log and the spaces it created together.
  std::int64_t file_quota_bytes = std::int64_t{1} << 30;    // attachment files
  std::int64_t change_quota_bytes = std::int64_t{1} << 30;  // change batches
  // Pushes are refused (507) when they would leave less free disk than this, so that the calls
  // that write a small row (registrations, shares, invites) and the database's own log always
  // find room: more than the bodies the server may be storing at once (three times the largest).
  std::int64_t min_free_bytes = std::int64_t{512} << 20;
  // What the accounts made less than kNewAccountMs before (strangers, as far as the server
  // knows) may store together, files and change batches; their pushes also never take the disk
  // within this much of its floor, so strangers alone never reach it. 0: no bound.
  std::int64_t new_account_bytes = std::int64_t{1} << 30;
  // How many accounts one peer address group (peer_group.h) may make in an hour; 0: any.
  std::size_t accounts_per_address = 10;
  std::int64_t invite_ttl_ms = 7LL * 24 * 3600 * 1000;  // how long an invite can be used
  std::size_t threads = 64;                             // concurrent requests (waiting polls apart)
  std::size_t polls_per_account = 4;                    // long polls one account may have waiting
  std::size_t polls_per_address = 8;               // of one peer address (IPv6: its /64); 0: any
  std::size_t requests_per_account = 16;           // other calls of one account served at once
  std::chrono::milliseconds head_deadline{10000};  // a request's line and headers, from its start
  // A whole request, body included; 0: none. Bodies and answers are bounded by their pace
  // instead, so that a large blob over a slow link that keeps moving is never cut.
  std::chrono::milliseconds request_deadline{0};
  std::size_t body_bytes_per_second = 4 << 10;  // least pace of a body or answer past its grace
  std::chrono::milliseconds body_grace{5000};   // a body's or answer's time before its pace counts
  // The least pace of a stranger's body (the first push of an account not yet known, or a
  // peek) that did not come whole with its head: such bodies take the few places strangers
  // have, which a slow one must not keep from the others.
  std::size_t stranger_bytes_per_second = 16 << 10;
  std::chrono::milliseconds stranger_grace{2000};
  bool test_faults = false;           // serve /admin/faults
  bool forget_missing_blobs = false;  // start without the blobs whose files are gone
  bool log_requests = false;          // one line per request on standard error
  const WallClock* clock = &SystemClock::instance();  // for invite expiry; must outlive the server
  // Runs on the pushing thread once a large blob's file is written, before its row is stored
  // (blob_files.h): tests hold a push there to see what goes on meanwhile.
  std::function<void()> blob_file_written;
  // The free bytes of the file system that holds `path`; empty: the system's count (statvfs).
  // Tests give a full disk with it.
  std::function<std::int64_t(const std::filesystem::path& path)> free_disk_bytes;
};

// How long a client may take no byte of its answer (acknowledge nothing) before it is cut off:
// over a slow link bytes are taken in bursts, seconds apart.
inline constexpr std::chrono::milliseconds kStallTime{60000};

// How long an account counts as new: for a day after it was made.
inline constexpr std::int64_t kNewAccountMs = 24LL * 3600 * 1000;

// The longest hold accepted: a client gives up on a request after 60 s.
inline constexpr std::chrono::milliseconds kMaxHold{50000};

// How many long polls may wait at once, all accounts together. A waiting poll holds no thread,
// only its connection and its request: the bound is far past what the bounds per account and per
// address leave strangers from a few addresses.
inline std::size_t max_waiting_polls(const ServerOptions&) { return 4096; }

// Checks the values that must make sense together (hold within kMaxHold, positive sizes, ...).
Status validate_options(const ServerOptions& options);

// Reads the command line (without the program name). Errors name the faulty argument.
Result<ServerOptions> parse_command_line(std::span<const std::string_view> args);

// The usage text printed for --help and after a command-line error.
std::string_view usage_text();

}  // namespace brindo::sync_server
