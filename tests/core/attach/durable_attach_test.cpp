// A power cut must never leave a committed attachment row pointing at an empty or missing
// file: the copy, its name and its new folders reach the disk before the row is written.

#include <gtest/gtest.h>

#include "core/attach/attachments.h"
#include "core/store/txn.h"
#include "support/file_text.h"
#include "support/fsync_probe.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::FsyncProbe;

fs::path real(const fs::path& p) { return fs::weakly_canonical(p); }

TEST(DurableAttach, TheCopyAndItsFoldersAreSyncedBeforeTheRowIsWritten) {
  testing::TempStore store;
  auto txn = begin_txn(*store, "Capture", TxnKind::Do).value();
  const std::string task = insert_row(txn, EntityKind::Task, {{"title", "Taxes"}}).value();
  ASSERT_OK(commit_txn(std::move(txn)));
  const fs::path source = store.dir() / "src" / "report.pdf";
  testing::write_file(source, "pdf bytes");
  const fs::path files = store.dir() / "files";

  FsyncProbe::instance().clear();
  const auto ids = ASSERT_VALUE(attach_files(*store, files, task, std::vector<fs::path>{source}));
  const std::string path =
      store->conn
          .query_value<std::string>("SELECT path FROM attachments WHERE id = ?1", {ids.front()})
          .value();
  const fs::path file = real(files / path);
  EXPECT_EQ(testing::read_file(file), "pdf bytes");

  // The bytes were synced under the temporary name, before the rename.
  const auto calls = FsyncProbe::instance().calls();
  int data = -1;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (!calls[i].folder && calls[i].path.extension() == ".partial") data = static_cast<int>(i);
  ASSERT_GE(data, 0) << "the copied bytes were never synced";
  EXPECT_EQ(FsyncProbe::instance().index_of(file), -1) << "synced only after the rename";
  // Then the file's new name, the new UUID folder and the new attachments folder.
  const int name = FsyncProbe::instance().index_of(file.parent_path());
  EXPECT_GT(name, data);
  EXPECT_GE(FsyncProbe::instance().index_of(real(files)), 0);
  EXPECT_GE(FsyncProbe::instance().index_of(real(store.dir().path())), 0);
}

}  // namespace
}  // namespace brindo
