#pragma once
// Devices of three accounts that share three projects, held in memory with the logs of their
// accounts and spaces. What a device sends and how it takes a page in are the sync's own pure
// parts (place_rules.h, space_page.h, page_plan.h) and the store's place register
// (next_register); the rest is modelled here as the store keeps it: fields by last writer wins,
// a row's "deleted" column shown as its person's "deleted" or away, `space_rows` as a set per
// space. A run of random events in a random order ends with every device of an account alike
// and every member of a share holding the same rows of it.
//
// Accounts: X (devices x1, x2), Y (y1), Z (z1). Shares: S1 (project P1) X, Y, Z; S2 (P2) Y, Z;
// S3 (P3) X, Y. Each account also has a private project of its own, and the Inbox.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/store/hlc.h"
#include "core/store/place_register.h"
#include "core/store/remote_change.h"
#include "sync/page_plan.h"

namespace brindo::model {

struct Field {
  Json v;
  std::string h;
  std::string d;  // the device that made the change
};

struct Row {
  EntityKind kind = EntityKind::Task;
  bool exists = false;  // a field was written (a register alone keeps words of a missing row)
  std::map<std::string, Field> fields;
  PlaceRegister reg;
};

struct LoggedChange {
  RemoteChange change;
  Json old;
  bool synced = false;
  bool from_space = false;
};

// One push: the device that made it and its changes.
struct Blob {
  std::string device;
  std::vector<RemoteChange> changes;
};
using Log = std::vector<Blob>;

struct Share {
  std::string space;
  std::string project;
  std::set<int> accounts;
};

struct World;

class Device {
 public:
  Device(World& world, int account, std::string id, std::string person);

  std::string name;
  int account = 0;
  std::string id;
  std::string person;

  // A person's edits, each of one field, under a fresh tick; nothing when the value is already
  // there.
  void write(const RowKey& row, EntityKind kind, const std::string& field, const Json& value);
  // One sync run: collect and push (its reply lost now and then), pull the account, then every
  // space, page by page (cut at random); a second pass when a page left something to send.
  // Gives the number of changes sent and received.
  std::size_t sync(std::mt19937& random);

  // What the store shows of rows.
  bool exists(const RowKey& row) const;
  const Json& value(const RowKey& row, const std::string& field) const;
  bool hidden(const RowKey& row) const;
  bool away(const RowKey& row) const;
  // Live rows of a share's project here: the project, its live tasks and their live steps.
  RowSet share_rows(const Share& share) const;
  std::vector<RowKey> rows() const;
  // What the device logged of a row, and its register, for a failure's message.
  std::string log_of(const RowKey& row) const;
  const std::map<std::string, RowSet>& views() const { return view_; }

 private:
  friend class DeviceFacts;

  std::string tick();
  bool private_place(const RowKey& row) const;
  Row& row_of(const RowKey& row, EntityKind kind);
  void place(const RowKey& row, const PlaceUpdate& update);
  // The store's remote path: last writer wins per field, the register moving with a place
  // field.
  std::size_t apply_remote(const std::vector<RemoteChange>& changes, bool from_space);
  std::size_t pass(std::mt19937& random, bool& again);
  std::size_t push(std::mt19937& random);
  std::size_t pull_account(std::mt19937& random);
  std::size_t pull_space(std::mt19937& random, const Share& share, bool& again);
  std::size_t apply_space_page(const Share& share, std::vector<RemoteChange> page, bool& again);
  std::vector<const Share*> active_shares() const;
  SendFacts send_facts(const RowKey& row, const Share& share) const;

  World& world_;
  Hlc clock_;
  std::int64_t wall_ = 0;
  std::map<RowKey, Row> rows_;
  std::vector<LoggedChange> log_;
  std::map<std::string, RowSet> view_;
  std::map<std::string, std::map<RowKey, std::vector<RemoteChange>>> held_;
  std::map<std::string, RowSet> maybe_sent_;
  std::size_t account_at_ = 0;
  std::map<std::string, std::size_t> space_at_;
};

struct World {
  World();

  std::vector<Share> shares;
  std::vector<Log> accounts;          // per account
  std::map<std::string, Log> spaces;  // per space
  std::vector<std::unique_ptr<Device>> devices;
  std::map<int, std::string> own_project;  // per account
  std::int64_t wall = 0;                   // one wall clock, moved on per event
  std::size_t pushed = 0;                  // changes pushed, to stop a run that never settles
};

}  // namespace brindo::model
