// A file read from Shed whose task's move into Shed waits for the task to leave Garden: it waits
// with the move, and is written when the task comes to Shed, or forgotten when it does not.

#include "sync/held_files.h"
#include "core/base/base64.h"
#include "space_moves_store.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "sync/file_transfer.h"

namespace brindo::testing {
namespace {

class HeldFilesTest : public SpaceMovesTest {
 protected:
  // A Shed page that moves `task` in with a new file on it, and the file's blob, read as the
  // sync run reads them: the file is held when its row waits.
  FileBlob move_in_with_file(const std::string& task) {
    const std::string file = task + "-file";
    const FileBlob blob{
        file, task + "-folder/plan.txt",
        base64_encode(std::span(reinterpret_cast<const std::uint8_t*>("beans"), 5))};
    apply(shed_, {{at(2), "0000000b", "task", task, "project_id", "p3"},
                  {at(2) + ".2", "0000000b", "task", task, "deleted", 0},
                  {at(3), "0000000b", "attachment", file, "task_id", task},
                  {at(3), "0000000b", "attachment", file, "path", blob.path},
                  {at(3), "0000000b", "attachment", file, "deleted", 0}});
    EXPECT_FALSE(space_file_matches(db(), shed_, blob.file, blob.path).value());
    EXPECT_TRUE(file_row_waits(db(), shed_.id, blob.file).value());
    EXPECT_TRUE(hold_file(db(), shed_.id, blob, 7));
    return blob;
  }
  std::uint64_t settle() {
    auto written = settle_held_files(db(), shed_, files_.path());
    EXPECT_TRUE(written) << written.error().full();
    return written.value_or(0);
  }
  std::int64_t held() { return count("SELECT COUNT(*) FROM held_files"); }

  TempDir files_;
};

TEST_F(HeldFilesTest, AHeldFileIsWrittenWhenItsTaskComesAndForgottenWhenItGoesElsewhere) {
  struct Case {
    const char* what;
    bool departs;  // Garden says the task left; else this account takes it private first
  };
  for (const Case& c : {Case{"comes to Shed", true}, Case{"goes private", false}}) {
    SCOPED_TRACE(c.what);
    base_ += 60;
    const std::string t = c.departs ? "comes" : "private";
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    const FileBlob blob = move_in_with_file(t);
    EXPECT_EQ(settle(), 0u);  // still waiting
    EXPECT_EQ(held(), 1);
    if (c.departs)
      apply(garden_, {{at(2) + ".1", "0000000b", "task", t, "_out", "0000000b"}});
    else
      write(EntityKind::Task, t, {{"project_id", "p2"}});
    release(shed_);
    EXPECT_EQ(settle(), c.departs ? 1u : 0u);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(read_file(files_ / blob.path), c.departs ? "beans" : "");
    EXPECT_EQ(meta_get(db(), "file_up:sq:" + blob.file).value(),
              c.departs ? std::optional<std::string>("7") : std::nullopt);
  }
}

// A held file of a share that ended is forgotten.
TEST_F(HeldFilesTest, HeldFilesOfAnEndedShareAreForgotten) {
  write(EntityKind::Task, "ended", {{"title", "Dig"}, {"project_id", "p1"}});
  move_in_with_file("ended");
  write(EntityKind::Share, "sq", {{"state", "left"}});
  EXPECT_TRUE(settle_held_files(db(), garden_, files_.path()));
  EXPECT_EQ(held(), 0);
}

}  // namespace
}  // namespace brindo::testing
