/*
 * Checks the names, table names, field lists and private fields of the entity kinds. Names are
 * parsed back to their kind, and the field lists are compared with the columns of a real database,
 * so the schema and the lists have to change together.
 */
#include "core/store/entity.h"

#include <gtest/gtest.h>

#include "support/temp_store.h"

namespace brindo {
namespace {

TEST(EntityTest, NamesAndTablesRoundTrip) {
  int number = 0;
  for (const EntityKind kind : kAllEntityKinds) {
    // The kinds have to be numbered from 0 without gaps, in the order of kAllEntityKinds: a kind
    // added in a different place in one of the two fails here.
    EXPECT_EQ(static_cast<int>(kind), number++);
    EXPECT_EQ(parse_entity(entity_name(kind)).value(), kind);
  }
  EXPECT_EQ(parse_entity("task_context").value(), EntityKind::TaskContext);
  EXPECT_EQ(entity_table(EntityKind::TaskContext), "task_contexts");
  EXPECT_EQ(entity_name(EntityKind::Member), "member");
  EXPECT_EQ(entity_table(EntityKind::Member), "members");
}

TEST(EntityTest, ParseRefusesAnythingButTheExactName) {
  // Nothing is trimmed, case-folded or made singular: the table name task_contexts is refused
  // although task_context parses. The empty text gives the error "unknown entity " with nothing
  // after it.
  for (const char* name : {"task_contexts", "Task", "tasks", "", " task", "task ", "thing"}) {
    auto kind = parse_entity(name);
    ASSERT_FALSE(kind) << name;
    EXPECT_EQ(kind.error().full(), std::string("unknown entity ") + name);
  }
}

TEST(EntityTest, FieldsAreTheTableColumnsWithoutId) {
  testing::TempStore store;
  for (const EntityKind kind : kAllEntityKinds) {
    auto columns = store->conn.query_column<std::string>(
        "SELECT name FROM pragma_table_info(?1) WHERE name <> 'id' ORDER BY name",
        {entity_table(kind)});
    std::vector<std::string> fields(entity_fields(kind).begin(), entity_fields(kind).end());
    // The query sorts in SQLite's byte order, so the list is sorted the same way here and its own
    // order does not matter.
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, columns.value()) << entity_name(kind);
    for (const auto& field : fields) EXPECT_TRUE(check_field(kind, field)) << field;
  }
}

TEST(EntityTest, CheckFieldRefusals) {
  struct Case {
    EntityKind kind;
    const char* field;
    const char* error;
  };
  const Case cases[] = {
      {EntityKind::Task, "icon", "task has no field icon"},
      {EntityKind::Setting, "id", "setting has no field id"},
      {EntityKind::Task, "Title", "task has no field Title"},
      {EntityKind::Task, "title ", "task has no field title "},
      {EntityKind::Area, "name", "area has no field name"},
      {EntityKind::TaskContext, "", "task_context has no field "},
  };
  for (const auto& c : cases) {
    auto r = check_field(c.kind, c.field);
    ASSERT_FALSE(r) << c.field;
    EXPECT_EQ(r.error().full(), c.error);
  }
  EXPECT_TRUE(check_field(EntityKind::Task, "today_sort"));
  EXPECT_TRUE(check_field(EntityKind::Area, "icon"));
}

TEST(EntityTest, PrivateFields) {
  struct Case {
    EntityKind kind;
    const char* field;
    bool is_private;
  };
  // The same field can differ by kind: sort is private on a project but not on a task. For Member
  // and Share even a field that does not exist gets an answer, false and true, so a result here
  // does not mean that check_field would accept the field.
  const Case cases[] = {
      {EntityKind::Project, "icon", false},       {EntityKind::Project, "sort", true},
      {EntityKind::Project, "area_id", true},     {EntityKind::Project, "title", false},
      {EntityKind::Task, "title", false},         {EntityKind::Task, "reminder_seen", true},
      {EntityKind::Task, "my_day", true},         {EntityKind::Task, "area_id", true},
      {EntityKind::Task, "important", true},      {EntityKind::Task, "today_sort", true},
      {EntityKind::Task, "reminder_at", true},    {EntityKind::Task, "due", false},
      {EntityKind::Task, "sort", false},          {EntityKind::Member, "name", false},
      {EntityKind::Member, "anything", false},    {EntityKind::Share, "anything at all", true},
      {EntityKind::Area, "title", true},          {EntityKind::Setting, "value", true},
      {EntityKind::TaskContext, "deleted", true}, {EntityKind::Context, "", true},
      {EntityKind::Step, "title", false},         {EntityKind::Attachment, "path", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_private_field(c.kind, c.field), c.is_private)
        << entity_name(c.kind) << "." << c.field;
}

}  // namespace
}  // namespace brindo
