// get_file through the router: pictures as images, text as text, the limits, the kinds that
// are not sent, and files missing from disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "core/attach/attachments.h"
#include "core/model/capture.h"
#include "mcp/file_tool.h"
#include "mcp/sorted_json.h"
#include "support/result_asserts.h"
#include "tools_fixture.h"

namespace brindo::testing {
namespace {

class FileToolTest : public ToolsFixture {
 protected:
  FileToolTest() { task_ = capture(*store_, "Receipts", Placement{}).value(); }

  // Attaches a file named `name` holding `bytes`; gives the attachment id.
  std::string attach(const std::string& name, const std::string& bytes) {
    std::filesystem::path source = store_.dir() / "source" / name;
    std::filesystem::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << bytes;
    std::vector<std::filesystem::path> sources{source};
    return attach_files(*store_, files_dir(), task_, sources).value().at(0);
  }

  void record_size(const std::string& id, std::int64_t size) {
    ASSERT_TRUE(store_->conn.execute("UPDATE attachments SET size = ?1 WHERE id = ?2", {size, id}));
  }

  Json content(const std::string& id) {
    std::optional<Json> reply =
        router_.handle({{"jsonrpc", "2.0"},
                        {"id", 1},
                        {"method", "tools/call"},
                        {"params", {{"name", "get_file"}, {"arguments", {{"id", id}}}}}});
    EXPECT_FALSE((*reply)["result"].value("isError", false)) << (*reply).dump();
    return (*reply)["result"]["content"];
  }

  std::string task_;
};

TEST_F(FileToolTest, PicturesComeBackAsImagesWithinTheirLimit) {
  std::string id = attach("Shot.PNG", "\x89PNG");
  Json items = content(" " + id + " ");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(sorted_json_compact(items),
            R"j([{"text":"Shot.PNG (1 KB)","type":"text"},)j"
            R"j({"data":"iVBORw==","mimeType":"image/png","type":"image"}])j");

  record_size(id, kImageSendLimit);
  EXPECT_EQ(content(id)[0]["text"], "Shot.PNG (4395 KB)");
  record_size(id, kImageSendLimit + 1);
  EXPECT_EQ(sorted_json_compact(content(id)),
            R"j([{"text":"Shot.PNG (4395 KB): too big to send here. The user can open it in )j"
            R"j(Brindo.","type":"text"}])j");
}

TEST_F(FileToolTest, TextComesBackDecodedAndOtherKindsAsASentence) {
  std::string notes = attach("notes.txt", "caf\xC3\xA9 \xFF!");
  EXPECT_EQ(content(notes)[0]["text"], "notes.txt (1 KB):\n\ncaf\xC3\xA9 \xEF\xBF\xBD!");
  record_size(notes, kTextSendLimit + 1);
  EXPECT_EQ(content(notes)[0]["text"],
            "notes.txt (196 KB): too big to send here. The user can open it in Brindo.");

  for (const char* name : {"archive.tar.gz", "readme", ".env", "report."}) {
    std::string id = attach(name, "x");
    record_size(id, 1025);
    EXPECT_EQ(content(id)[0]["text"],
              std::string(name) +
                  " (2 KB): a kind of file that cannot be shown here. The user can open it in "
                  "Brindo.");
  }
}

TEST_F(FileToolTest, AFileLongerOnDiskThanItsLimitIsNotSent) {
  std::string id = attach("big.txt", std::string(kTextSendLimit + 10, 'a'));
  record_size(id, 10);
  EXPECT_EQ(content(id)[0]["text"],
            "big.txt (1 KB): too big to send here. The user can open it in Brindo.");
}

TEST_F(FileToolTest, MissingFilesAndDeletedRows) {
  std::string id = attach("gone.jpg", "jpeg");
  std::filesystem::remove_all(files_dir());
  ToolOutcome outcome = call("get_file", {{"id", id}});
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(outcome.text,
            "reading gone.jpg: the file is not on this computer: No such file or directory");

  std::string other = attach("gone.bin", "x");
  std::filesystem::remove_all(files_dir());
  EXPECT_EQ(content(other)[0]["text"],
            "gone.bin (1 KB): a kind of file that cannot be shown here. The user can open it in "
            "Brindo.");

  ASSERT_OK(delete_attachment(*store_, other));
  EXPECT_EQ(call("get_file", {{"id", other}}).text,
            "no file with id " + other + "; get_task lists a task's files");
}

TEST_F(FileToolTest, AStoredPathOutsideTheFilesFolderIsRefused) {
  std::string id = attach("a.txt", "secret");
  ASSERT_TRUE(
      store_->conn.execute("UPDATE attachments SET path = '../../etc/passwd' WHERE id = ?1", {id}));
  ToolOutcome outcome = call("get_file", {{"id", id}});
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(outcome.text, "bad file path");
}

// A link planted in the attachments folder, or a FIFO there, is never followed or waited on.
TEST_F(FileToolTest, OnlyARegularFileReachedWithoutALinkIsRead) {
  namespace fs = std::filesystem;
  const fs::path outside = store_.dir() / "outside.txt";
  std::ofstream(outside, std::ios::binary) << "private";
  auto file_of = [&](const std::string& id) {
    return files_dir() /
           store_->conn.query_value<std::string>("SELECT path FROM attachments WHERE id = ?1", {id})
               .value();
  };

  const std::string linked = attach("linked.txt", "x");
  fs::remove(file_of(linked));
  fs::create_symlink(outside, file_of(linked));

  const std::string through_folder = attach("folder.txt", "x");
  const fs::path folder = file_of(through_folder).parent_path();
  fs::rename(folder, store_.dir() / "moved");
  fs::create_directory_symlink(store_.dir() / "moved", folder);

  const std::string fifo = attach("fifo.txt", "x");
  fs::remove(file_of(fifo));
  ASSERT_EQ(::mkfifo(file_of(fifo).c_str(), 0600), 0);

  for (const std::string& id : {linked, through_folder, fifo}) {
    ToolOutcome outcome = call("get_file", {{"id", id}});
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(outcome.text, "bad file path");
  }
}

TEST(KbCountTest, RoundsUpWithoutOverflow) {
  EXPECT_EQ(kb_count(0), 0);
  EXPECT_EQ(kb_count(1), 1);
  EXPECT_EQ(kb_count(1024), 1);
  EXPECT_EQ(kb_count(1025), 2);
  EXPECT_EQ(kb_count(std::numeric_limits<std::int64_t>::max()), std::int64_t{1} << 53);
}

}  // namespace
}  // namespace brindo::testing
