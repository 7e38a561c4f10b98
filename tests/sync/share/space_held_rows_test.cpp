#include "sync/space_held_rows.h"

#include "core/base/json_reader.h"
#include "core/store/meta_keys.h"
#include "share_store.h"

namespace brindo::testing {
namespace {

class HeldRowsTest : public ShareStoreTest {
 protected:
  static std::string at(int n) { return member_clock(n); }
  static RemoteChange deleted(const std::string& id, int n, int value = 0) {
    return {at(n), "0000000b", "task", id, "deleted", value};
  }
  static RemoteChange placing(const char* entity, const std::string& id, int n) {
    return {at(n), "0000000b", entity, id, "project_id", "p1"};
  }
  static RemoteChange next_list(const std::string& id) {
    return {"0000000000000-00000-0000000b", "0000000b", "task", id, "list", "next"};
  }
  // What meta holds for the task: the held change's clock, or "" for none.
  std::string held_clock(const std::string& id) {
    const auto text = meta_get(db(), meta_key::space_held("sp", "task", id)).value();
    if (!text) return "";
    return read_remote_change(*read_json(*text)).value().h;
  }
  static std::vector<std::string> records(const std::vector<RemoteChange>& changes) {
    std::vector<std::string> out;
    for (const RemoteChange& c : changes) out.push_back(json_compact(remote_change_to_json(c)));
    return out;
  }
};

TEST_F(HeldRowsTest, AChangeAwaitingAPlaceWaitsForAPageThatPlacesItsRow) {
  const RowKey early{"task", "early"};
  const RowKey late{"task", "late"};
  {
    // The first page places "early" after its "deleted", and "late" not at all.
    HeldRows page(db(), "sp");
    page.add({at(1), "0000000b", "task", "t1", "title", "Rake"});
    page.add(deleted("early", 2), early);
    page.add(deleted("late", 3), late);
    page.note_place(EntityKind::Task, placing("task", "early", 4));
    page.note_place(EntityKind::Task, placing("task", "early", 5));            // one list per task
    page.note_place(EntityKind::Member, placing("member", "p1:0000000c", 6));  // no list
    ASSERT_TRUE(page.take_held());
    EXPECT_EQ(records(page.apply_list()),
              records({{at(1), "0000000b", "task", "t1", "title", "Rake"},
                       deleted("early", 2),
                       next_list("early")}));
    ASSERT_TRUE(page.store_held());
    EXPECT_EQ(held_clock("early"), "");
    EXPECT_EQ(held_clock("late"), at(3));
  }
  {
    // A later page places "late": its held "deleted" follows the page's own changes and comes
    // before the lists, and leaves meta.
    HeldRows page(db(), "sp");
    page.add({at(7), "0000000b", "task", "late", "title", "Sow"});
    page.note_place(EntityKind::Task, placing("task", "late", 8));
    ASSERT_TRUE(page.take_held());
    EXPECT_EQ(records(page.apply_list()),
              records({{at(7), "0000000b", "task", "late", "title", "Sow"},
                       deleted("late", 3),
                       next_list("late")}));
    ASSERT_TRUE(page.store_held());
    EXPECT_EQ(held_clock("late"), "");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key LIKE 'space_held:%'"), 0);
}

TEST_F(HeldRowsTest, MetaKeepsTheNewestHeldChangePerRow) {
  const RowKey row{"task", "held"};
  const auto hold = [&](std::initializer_list<RemoteChange> changes) {
    HeldRows page(db(), "sp");
    for (const RemoteChange& c : changes) page.add(c, row);
    ASSERT_TRUE(page.take_held());
    EXPECT_TRUE(page.apply_list().empty());
    ASSERT_TRUE(page.store_held());
  };
  hold({deleted("held", 5, 1), deleted("held", 3)});  // the newer first, in one page
  EXPECT_EQ(held_clock("held"), at(5));
  hold({deleted("held", 4)});  // an older one in a later page
  EXPECT_EQ(held_clock("held"), at(5));
  hold({deleted("held", 6)});
  EXPECT_EQ(held_clock("held"), at(6));
}

}  // namespace
}  // namespace brindo::testing
