// A shared project's space carries plain change records, whatever moved its rows: a member that
// knows only those records (six members, the clock's first two pieces a time and a counter, a
// field taking the change with the greatest clock text, "_out" deleting a row it holds) shows
// the rows the project's other members show. And what such a member sends when it adds, edits,
// moves a row out and back, deletes it and takes the deletion back is read and applied here.

#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "core/base/base64.h"
#include "core/base/json_reader.h"
#include "moves_fixture.h"
#include "sync/envelope.h"
#include "sync/payload_records.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

// A member of "Garden" that reads the space's batches by the plain rules alone.
class PlainMember {
 public:
  // Reads one opened payload of the space; a file's is passed over.
  void read(const Bytes& payload) {
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (!text.starts_with("[")) return;
    const auto batch = read_json(text);
    ASSERT_TRUE(batch) << batch.error().full();
    ASSERT_EQ(batch->type, JsonNode::Type::Array) << text;
    for (const JsonNode& record : batch->items) apply(record);
  }

  // Whether a task of the project is shown, and its title when it is.
  std::optional<std::string> task(const std::string& id) const {
    if (field("task", id, "deleted") != 0 || field("task", id, "project_id") != kProject)
      return std::nullopt;
    return field("task", id, "title").get<std::string>();
  }
  // How many departures it has read.
  std::size_t departures() const { return departures_; }
  bool shows_step(const std::string& id) const {
    const Json task_id = field("step", id, "task_id");
    return field("step", id, "deleted") == 0 && task_id.is_string() &&
           task(task_id.get<std::string>()).has_value();
  }

 private:
  using Field = std::tuple<std::string, std::string, std::string>;

  void apply(const JsonNode& record) {
    ASSERT_EQ(record.type, JsonNode::Type::Object);
    std::map<std::string, const JsonNode*> members;
    for (std::size_t m = 0; m < record.items.size(); ++m)
      ASSERT_TRUE(members.emplace(record.keys[m].first, &record.items[m]).second);
    ASSERT_EQ(members.size(), 6u);
    for (const char* key : {"h", "d", "e", "i", "f"}) {
      ASSERT_TRUE(members.contains(key)) << key;
      ASSERT_EQ(members[key]->type, JsonNode::Type::String) << key;
    }
    ASSERT_TRUE(members.contains("v"));
    const std::string& h = members["h"]->text;
    const std::string& e = members["e"]->text;
    const std::string& i = members["i"]->text;
    const std::string& f = members["f"]->text;
    EXPECT_TRUE(std::regex_match(h, std::regex(R"(\d{13}-\d{5}-.+)"))) << h;
    const Json v = members["v"]->to_json();
    if (f == "_out") {
      ++departures_;
      EXPECT_TRUE(v.is_string()) << h;
      if (rows_.contains({e, i})) put({e, i, "deleted"}, h, 1);
      return;
    }
    if (f == "project_id" && v != kProject) return;
    rows_.insert({e, i});
    put({e, i, f}, h, v);
  }
  void put(const Field& field, const std::string& h, const Json& v) {
    auto& [clock, value] = fields_[field];
    if (clock < h) {
      clock = h;
      value = v;
    }
  }
  Json field(const std::string& e, const std::string& i, const std::string& f) const {
    const auto found = fields_.find({e, i, f});
    return found == fields_.end() ? Json() : found->second.second;
  }

  std::set<std::pair<std::string, std::string>> rows_;
  std::size_t departures_ = 0;
  std::map<Field, std::pair<std::string, Json>> fields_;
};

class PlainMemberTest : public MovesTest {
 protected:
  void SetUp() override {
    MovesTest::SetUp();
    space = space_of_project(a1);
    key = b1.with([&](Store& s) { return space_key_of_share(s, space).value(); });
  }

  SyncClient bobs_client() { return sync_client(url(), parse_sync_code(bob).value(), "0000000b"); }

  // The plain member reads what the space gained since it last read.
  void read_space() {
    SyncClient client = bobs_client();
    const SpacePull page = pull_space(client, space, read_up_to_).value();
    for (const PullItem& item : page.reply.blobs) {
      const auto opened = open_envelope(key, base64_decode(item.blob).value());
      ASSERT_TRUE(opened) << opened.error().full();
      plain.read(*opened);
      read_up_to_ = item.seq;
    }
  }

  // The plain member shows what `d` shows of the tasks and steps, with the same titles.
  void expect_plain_as(Device& d, const std::string& what) {
    read_space();
    for (const std::string& id : {kInTask, kOutTask, kShedTask}) {
      std::optional<std::string> shown;
      if (d.field(EntityKind::Task, id, "deleted") == 0 &&
          d.field(EntityKind::Task, id, "project_id") == kProject)
        shown = d.field(EntityKind::Task, id, "title").get<std::string>();
      EXPECT_EQ(plain.task(id), shown) << what << ": task " << id;
    }
    for (const std::string& id : {kStep, kShedStep}) {
      const Json task = d.field(EntityKind::Step, id, "task_id");
      const std::string task_id = task.is_string() ? task.get<std::string>() : std::string();
      const bool shown = d.field(EntityKind::Step, id, "deleted") == 0 &&
                         d.field(EntityKind::Task, task_id, "deleted") == 0 &&
                         d.field(EntityKind::Task, task_id, "project_id") == kProject;
      EXPECT_EQ(plain.shows_step(id), shown) << what << ": step " << id;
    }
  }

  // A clock of the plain member's, a second after anything before.
  std::string plain_clock() {
    now_ += 1000;
    const std::string digits = std::to_string(now_);
    return std::string(13 - digits.size(), '0') + digits + "-00000-0000000b";
  }
  void push_plain(const std::vector<RemoteChange>& changes) {
    SyncClient client = bobs_client();
    EXPECT_EQ(push_space(client, space, seal_changes(key, changes).value()).value(),
              SpacePushOutcome::Stored);
  }

  PlainMember plain;
  std::string space;
  SyncKey key{};

 private:
  std::int64_t read_up_to_ = 0;
};

TEST_F(PlainMemberTest, WhatMovesSendShowsThePlainMemberWhatTheMembersShow) {
  expect_plain_as(b1, "shared");
  struct Step {
    const char* what;
    Device* device;
    std::string task;
    FieldValues fields;
    std::vector<Device*> syncing;  // empty: every device
  };
  const std::vector<Step> steps = {
      {"moved out on a1", &a1, kInTask, {{"project_id", kOtherProject}}, {}},
      {"back on a2, a1 in a drawer", &a2, kInTask, {{"project_id", kProject}}, {&a2, &b1, &c1}},
      {"renamed on a2", &a2, kInTask, {{"title", "Dig the beds"}}, {&a2, &b1, &c1}},
      {"a1 back; into Garden from Shed", &b1, kShedTask, {{"project_id", kProject}}, {}},
      {"back to Shed by Carol", &c1, kShedTask, {{"project_id", kShed}}, {}},
      {"into Garden by Bob from his own", &b1, kShedTask, {{"project_id", kBobsOwn}}, {}},
      {"from Bob's own", &b1, kShedTask, {{"project_id", kProject}}, {}},
      {"deleted by Carol", &c1, kShedTask, {{"deleted", 1}}, {}},
      {"moved in by Alice", &a1, kOutTask, {{"project_id", kProject}}, {}},
      {"deleted by Alice", &a2, kInTask, {{"deleted", 1}}, {}},
  };
  for (const Step& step : steps) {
    later(*step.device, EntityKind::Task, step.task, step.fields);
    settle(step.syncing);
    // As the device that made the change shows it, and as a member of another account.
    expect_plain_as(*step.device, step.what);
    expect_plain_as(b1, step.what);
  }
}

TEST_F(PlainMemberTest, WhatAPlainMemberSendsIsAppliedByEveryMember) {
  const std::string task = "bbbbbbbb-0000-4000-8000-0000000000ee";
  const std::string step = "cccccccc-0000-4000-8000-0000000000ee";
  const std::string bob_person = person_id(parse_sync_code(bob).value());
  const std::vector<Device*> others = {&a1, &a2, &c1};
  const auto expect_task = [&](const std::string& id, const Json& deleted, const Json& title,
                               const std::string& what) {
    for (Device* d : others) {
      EXPECT_EQ(d->field(EntityKind::Task, id, "deleted"), deleted) << what;
      EXPECT_EQ(d->field(EntityKind::Task, id, "title"), title) << what;
    }
  };

  // The task and its step whole, as added, with the task's place under `placed`.
  const std::string added = plain_clock();
  const auto whole = [&](const std::string& placed) {
    return std::vector<RemoteChange>{{added, "0000000b", "task", task, "title", "Stake beans"},
                                     {placed, "0000000b", "task", task, "project_id", kProject},
                                     {added, "0000000b", "task", task, "deleted", 0},
                                     {added, "0000000b", "step", step, "task_id", task},
                                     {added, "0000000b", "step", step, "title", "Cut canes"},
                                     {added, "0000000b", "step", step, "deleted", 0}};
  };

  // Added with a step, and an edit of Alice's task.
  std::vector<RemoteChange> first = whole(added);
  first.push_back({added, "0000000b", "task", kInTask, "title", "Dig beds deeper"});
  push_plain(first);
  settle();
  expect_task(task, 0, "Stake beans", "added");
  expect_task(kInTask, 0, "Dig beds deeper", "edited");
  for (Device* d : others) EXPECT_EQ(d->field(EntityKind::Step, step, "title"), "Cut canes");

  // Moved out to a project of the plain member's own: its departures under fresh clocks.
  push_plain({{plain_clock(), "0000000b", "task", task, "_out", bob_person},
              {plain_clock(), "0000000b", "step", step, "_out", bob_person}});
  settle();
  expect_task(task, 1, "Stake beans", "moved out");

  // And back: the row whole again under the clocks its log holds, the move's the newest.
  read_space();
  const std::size_t outs_before = plain.departures();
  push_plain(whole(plain_clock()));
  settle();
  read_space();
  // Every other member takes the row back, its step too, although their "deleted" = 0 is
  // older than the departures: the space's log brought the return after them. And no member
  // answers it with a departure, which would delete it in the plain member's own store.
  expect_task(task, 0, "Stake beans", "moved back");
  for (Device* d : others) EXPECT_EQ(d->field(EntityKind::Step, step, "deleted"), 0);
  EXPECT_EQ(plain.departures(), outs_before) << "moved back";

  // Deleted and the deletion taken back: a departure, then the row whole again, its "deleted"
  // under the clock of the Undo.
  push_plain({{plain_clock(), "0000000b", "task", kInTask, "_out", bob_person}});
  settle();
  expect_task(kInTask, 1, "Dig beds deeper", "deleted");
  const std::string undone = plain_clock();
  push_plain({{added, "0000000b", "task", kInTask, "title", "Dig beds deeper"},
              {undone, "0000000b", "task", kInTask, "deleted", 0}});
  settle();
  expect_task(kInTask, 0, "Dig beds deeper", "deletion undone");

  // A later edit by Alice reaches Carol as ever.
  later(a2, EntityKind::Task, kInTask, {{"notes", "after the undo"}});
  settle();
  for (Device* d : others)
    EXPECT_EQ(d->field(EntityKind::Task, kInTask, "notes"), "after the undo");
}

}  // namespace
}  // namespace brindo::testing
