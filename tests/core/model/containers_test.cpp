/*
 * Checks how contexts, areas and projects are created: names are trimmed, a label is recorded for
 * the undo step, and the new row's changes are written in a fixed order. An empty name is refused
 * for a context or a project but accepted for an area.
 */
#include "core/model/containers.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;

using ContainersTest = ModelWriteTest;

const std::string k60(60, 'w');
// Labels for areas and projects cut a title to 40 characters and add three dots.
const std::string kCut = std::string(40, 'w') + "...";

TEST_F(ContainersTest, ContextNamesBeginWithAt) {
  // An @ is added when the trimmed name does not begin with one, so trimming must come first: "
  // @home" would otherwise get a second. The first three cases end up as "@home", which is the 3
  // counted below. A lone "@" is kept as a name.
  const std::pair<const char*, const char*> cases[] = {{"home", "@home"},
                                                       {"@home", "@home"},
                                                       {"  @home \t", "@home"},
                                                       {"@", "@"},
                                                       {"\u00a0errands\u3000", "@errands"}};
  for (const auto& [given, stored] : cases) {
    const auto id = ok(create_context(db(), given));
    EXPECT_EQ(field(EntityKind::Context, id, "name"), stored) << given;
    EXPECT_EQ(last_label(), std::string("Add context ") + stored) << given;
  }
  // Names are not unique: the same name twice is two rows.
  EXPECT_EQ(db().conn
                .query_value<std::int64_t>(
                    "SELECT COUNT(*) FROM contexts WHERE name = '@home' AND deleted = 0")
                .value(),
            3);
}

TEST_F(ContainersTest, ContextLabelCarriesTheWholeName) {
  // Contexts differ from areas and projects here: the 60 characters are not cut.
  ok(create_context(db(), k60));
  EXPECT_EQ(last_label(), "Add context @" + k60);
}

TEST_F(ContainersTest, EmptyNamesAreRefusedBeforeWriting) {
  EXPECT_EQ(create_context(db(), "").error().message(), "empty name");
  EXPECT_EQ(create_context(db(), " \t\u2029").error().message(), "empty name");
  EXPECT_EQ(create_project(db(), "   ").error().message(), "A project needs a name");
  EXPECT_EQ(create_project(db(), "", "area-1").error().message(), "A project needs a name");
  // Both counters still stand at zero, so the names were refused before a transaction or a change
  // was recorded.
  EXPECT_EQ(txn_count(), 0);
  EXPECT_EQ(last_change(), 0);
}

TEST_F(ContainersTest, AreaWithEmptyTitleIsCreated) {
  const auto id = ok(create_area(db(), "  "));
  EXPECT_EQ(last_label(), "Add area \"\"");
  EXPECT_EQ(field(EntityKind::Area, id, "title"), "");
  // No title change row: the empty title is the column default.
  EXPECT_EQ(changes(), (Rows{"area created_at \"\" \"2026-03-05T07:08:09Z\"",
                             "area sort 0.0 1772694489", "area deleted 1 0"}));
}

TEST_F(ContainersTest, LongTitlesAreCutInTheLabelOnly) {
  const auto area = ok(create_area(db(), " " + k60 + " "));
  EXPECT_EQ(last_label(), "Add area \"" + kCut + "\"");
  EXPECT_EQ(field(EntityKind::Area, area, "title"), k60);
  const auto project = ok(create_project(db(), k60));
  EXPECT_EQ(last_label(), "Add project \"" + kCut + "\"");
  EXPECT_EQ(field(EntityKind::Project, project, "title"), k60);
}

TEST_F(ContainersTest, ProjectChangeRows) {
  // The 123 ms appear in sort as 1772694489.123 but are dropped from created_at.
  store_.clock().set(1772694489123);
  ok(create_project(db(), " Move house "));
  // status "active" is the column default and leaves no change row.
  EXPECT_EQ(changes(), (Rows{"project created_at \"\" \"2026-03-05T07:08:09Z\"",
                             "project title \"\" \"Move house\"", "project sort 0.0 1772694489.123",
                             "project deleted 1 0"}));
  const auto before = last_change();
  const auto id = ok(create_project(db(), "Garden", "area-7"));
  // The area comes fourth, after created_at, title and sort, and before the change of deleted that
  // ends the list.
  EXPECT_EQ(changes(before).at(3), "project area_id null \"area-7\"");
  EXPECT_EQ(changes(before).back(), "project deleted 1 0");
  EXPECT_EQ(field(EntityKind::Project, id, "status"), "active");
  EXPECT_EQ(labels(), (Rows{"Add project \"Move house\"", "Add project \"Garden\""}));
}

TEST_F(ContainersTest, NewItemsSortAfterOlderOnes) {
  const auto first = ok(create_context(db(), "a"));
  // The sort value comes from the clock, so one millisecond is enough to put the second context
  // after the first.
  store_.clock().advance(1);
  const auto second = ok(create_context(db(), "b"));
  EXPECT_LT(field(EntityKind::Context, first, "sort").get<double>(),
            field(EntityKind::Context, second, "sort").get<double>());
}

}  // namespace
}  // namespace brindo
