// The attachment commands through the router: attaching chosen files and handed-over bytes,
// opening (never running) and reading attached files, removing them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/attachment_commands.h"
#include "commands/command_fixture.h"
#include "commands/store_access/store_line.h"
#include "core/attach/attachment_name.h"
#include "core/base/base64.h"
#include "core/model/capture.h"
#include "support/file_text.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

class AttachmentCommandsTest : public testing::CommandFixture {
 protected:
  AttachmentCommandsTest()
      : tmp_env_("TMPDIR", (dir_ / "tmp").string()), task_(*capture(store(), "Taxes", {})) {
    fs::create_directories(dir_ / "tmp");
  }

  fs::path write_source(const std::string& name, const std::string& content) {
    fs::create_directories(dir_ / "picked");
    const fs::path path = dir_ / "picked" / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Attaches one file with that name and content; gives the new attachment's id.
  std::string attach(const std::string& name, const std::string& content) {
    const Json ids = call_json(
        "add_attachments", {{"taskId", task_}, {"paths", {write_source(name, content).string()}}});
    return ids.at(0).get<std::string>();
  }
  fs::path file_of(const std::string& id) {
    return files_ / *store().conn.query_value<std::string>(
                        "SELECT path FROM attachments WHERE id = ?1", {id});
  }
  Json bytes_args(const std::string& name, const std::string& content) {
    Json bytes = Json::array();
    for (unsigned char c : content) bytes.push_back(c);
    return {{"taskId", task_}, {"name", name}, {"bytes", bytes}};
  }
  std::vector<fs::path> scratch_left() {
    return {fs::directory_iterator(dir_ / "tmp"), fs::directory_iterator()};
  }

  testing::ScopedEnv tmp_env_;
  std::string task_;
};

TEST_F(AttachmentCommandsTest, RunOnWorkersUnderTheirStoreLines) {
  testing::expect_worker_commands({{"add_attachments", store_line::kAddAttachments},
                                   {"add_attachment_bytes", store_line::kAddAttachmentBytes},
                                   {"paste_picture", store_line::kAddAttachmentBytes},
                                   {"open_attachment", store_line::kOpenAttachment},
                                   {"attachment_data", store_line::kAttachmentData},
                                   {"remove_attachment", store_line::kRemoveAttachment}});
}

TEST_F(AttachmentCommandsTest, ChosenFilesAreCopiedInOneUndoStep) {
  const auto a = write_source("a.txt", "alpha"), b = write_source("b.txt", "beta");
  const auto txns = txn_count();
  const Json ids =
      call_json("add_attachments", {{"taskId", task_}, {"paths", {a.string(), b.string()}}});
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(txn_count(), txns + 1);
  EXPECT_EQ(newest_txn_label(), "Attach 2 files to \"Taxes\"");
  EXPECT_EQ(testing::read_file(file_of(ids[0])), "alpha");
  EXPECT_EQ(testing::read_file(file_of(ids[1])), "beta");

  const int wakes = wakes_;
  EXPECT_EQ(call("add_attachments", {{"taskId", task_}, {"paths", Json::array()}}), "[]");
  EXPECT_EQ(txn_count(), txns + 1);
  EXPECT_EQ(wakes_, wakes);

  EXPECT_EQ(call("add_attachments", {{"taskId", "nope"}, {"paths", {a.string()}}}),
            "error: Query returned no rows");
}

// A file that is not copied fails with "copying" and its path, a folder that cannot be made
// with "creating" and the folder: the system's reason is not part of the answer.
TEST_F(AttachmentCommandsTest, FailedCopiesAnswerWhatWasBeingDoneWithoutTheReason) {
  const std::string gone = (dir_ / "picked" / "gone.txt").string();
  const auto txns = txn_count();
  EXPECT_EQ(call("add_attachments", {{"taskId", task_}, {"paths", {gone}}}),
            "error: copying " + gone);

  // The attachments folder's place is taken by a file, so no folder can be made inside it.
  fs::remove_all(files_);
  std::ofstream(files_) << "in the way";
  const std::string source = write_source("a.txt", "alpha").string();
  const std::string answer = call("add_attachments", {{"taskId", task_}, {"paths", {source}}});
  const std::string prefix = "error: creating " + files_.string() + "/";
  EXPECT_TRUE(answer.starts_with(prefix)) << answer;
  // The new folder's name: one UUID, nothing after it.
  EXPECT_EQ(answer.size(), prefix.size() + 36) << answer;
  EXPECT_EQ(txn_count(), txns);
}

TEST_F(AttachmentCommandsTest, BytesAreAttachedUnderTheLastPartOfTheirName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"notes.txt", "notes.txt"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\Desktop\\plan.md", "plan.md"},
      {"\\\\server\\share\\deep\\report.pdf", "report.pdf"},
      {"dir/./", "dir"},
      {"", "file"},
      {"..", "file"},
      {"C:", "file"},
      {"/", "file"},
      {"image.png", "Image 2024-03-05 13.27.09.png"},
  };
  for (const auto& [name, shown] : cases) {
    const Json ids = call_json("add_attachment_bytes", bytes_args(name, "hi"));
    ASSERT_EQ(ids.size(), 1u) << name;
    const auto row = store().conn.query_value<std::string>(
        "SELECT name FROM attachments WHERE id = ?1", {ids[0].get<std::string>()});
    EXPECT_EQ(*row, shown) << name;
    EXPECT_EQ(testing::read_file(file_of(ids[0])), "hi") << name;
  }
  EXPECT_TRUE(scratch_left().empty());

  const Json empty = call_json("add_attachment_bytes", bytes_args("empty.bin", ""));
  EXPECT_EQ(fs::file_size(file_of(empty[0])), 0u);
}

TEST_F(AttachmentCommandsTest, FailedBytesLeaveNoScratchFolder) {
  Json args = bytes_args("a.txt", "x");
  args["taskId"] = "nope";
  EXPECT_EQ(call("add_attachment_bytes", args), "error: Query returned no rows");
  EXPECT_TRUE(scratch_left().empty());
  EXPECT_FALSE(fs::exists(files_) && !fs::is_empty(files_));

  args = bytes_args("a.txt", "x");
  args["bytes"][0] = 256;
  const std::string error = call("add_attachment_bytes", args);
  EXPECT_EQ(error,
            "error: invalid args `bytes` for command `add_attachment_bytes`: invalid "
            "value: integer `256`, expected u8");
}

// A picked path that is a FIFO or a link to a device is refused at once: it is opened without
// waiting and copied only when it is a regular file (a FIFO nobody writes to used to hold the
// store for good).
TEST_F(AttachmentCommandsTest, OnlyRegularFilesAreCopiedAndNothingIsWaitedOn) {
  fs::create_directories(dir_ / "picked");
  const fs::path fifo = dir_ / "picked" / "pipe", zeros = dir_ / "picked" / "zeros";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zeros);
  const auto txns = txn_count();
  for (const fs::path& path : {fifo, zeros}) {
    EXPECT_EQ(call("add_attachments", {{"taskId", task_}, {"paths", {path.string()}}}),
              "error: copying " + path.string());
  }
  EXPECT_EQ(txn_count(), txns);
}

// Names no file in the attachments folder can carry are refused before anything is written: a
// NUL (which would cut the copy's name short, so the recorded name never opened) and a name
// longer than a file name can be.
TEST_F(AttachmentCommandsTest, NamesThatCannotBeStoredAreRefused) {
  const std::string nul_name("a\0b.txt", 7);
  const std::string long_name = std::string(252, 'n') + ".txt";
  const std::string nul_error = "error: " + std::string(kNameHoldsNul);
  const std::string long_error = "error: " + std::string(kNameTooLong);
  const auto txns = txn_count();
  EXPECT_EQ(call("add_attachment_bytes", bytes_args(nul_name, "x")), nul_error);
  EXPECT_EQ(call("add_attachment_bytes", bytes_args(long_name, "x")), long_error);
  const fs::path picked = write_source("b.txt", "x");
  EXPECT_EQ(call("add_attachments", {{"taskId", task_}, {"paths", {picked.string() + nul_name}}}),
            nul_error);
  const std::string kept = write_source("a", "x").string();
  EXPECT_EQ(call("add_attachments",
                 {{"taskId", task_}, {"paths", {picked.string(), kept + std::string("\0b", 2)}}}),
            nul_error);
  EXPECT_EQ(txn_count(), txns);
  EXPECT_TRUE(scratch_left().empty());
  EXPECT_FALSE(fs::exists(files_) && !fs::is_empty(files_));

  // 255 bytes is the most a name may have.
  const std::string longest = std::string(251, 'n') + ".txt";
  EXPECT_EQ(call_json("add_attachment_bytes", bytes_args(longest, "x")).size(), 1u);
}

TEST(AttachmentBytesLimit, ALongListIsRefusedBeforeItsBytesAreRead) {
  const CommandPayload payload(Json{{"bytes", {1, 2, 3, 4}}, {"text", "AQIDBA=="}});
  const CommandArgs args("add_attachment_bytes", payload);
  EXPECT_EQ(args.byte_list("bytes", 3, kAttachmentTooLarge).error().message(), kAttachmentTooLarge);
  EXPECT_EQ(*args.byte_list("bytes", 4, kAttachmentTooLarge), (CommandBytes{1, 2, 3, 4}));
  // Base64 text is judged by its length, before anything is decoded.
  for (const char* key : {"bytes", "text"}) {
    EXPECT_EQ(args.byte_content(key, 3, kAttachmentTooLarge).error().message(), kAttachmentTooLarge)
        << key;
  }
  EXPECT_EQ(std::get<std::string_view>(*args.byte_content("text", 4, kAttachmentTooLarge)),
            "AQIDBA==");
}

// A list the bridge's reader kept as bytes is taken as they are, without a copy, and refused by
// its length like any list; any other reader sees the list of numbers it was.
TEST(AttachmentBytesLimit, AListKeptAsBytesReadsAsThatList) {
  const CommandPayload kept(Json{{"bytes", Json::binary({1, 2, 3, 4})}});
  const CommandPayload numbers(Json{{"bytes", {1, 2, 3, 4}}});
  const CommandArgs args("add_attachment_bytes", kept);
  EXPECT_EQ(args.byte_content("bytes", 3, kAttachmentTooLarge).error().message(),
            kAttachmentTooLarge);
  const auto content = args.byte_content("bytes", 4, kAttachmentTooLarge);
  ASSERT_TRUE(content);
  const auto view = std::get<std::span<const std::uint8_t>>(*content);
  EXPECT_EQ(CommandBytes(view.begin(), view.end()), (CommandBytes{1, 2, 3, 4}));
  EXPECT_EQ(*args.byte_list("bytes"), (CommandBytes{1, 2, 3, 4}));
  EXPECT_EQ(args.texts("bytes").error().message(),
            CommandArgs("add_attachment_bytes", numbers).texts("bytes").error().message());
}

// The page sends a file's bytes as Base64 text, decoded straight into the scratch file; text
// that is not Base64 is an argument error and leaves nothing behind.
TEST_F(AttachmentCommandsTest, BytesArriveAsBase64Text) {
  auto args = [&](const std::string& text) {
    return Json{{"taskId", task_}, {"name", "notes.txt"}, {"bytes", text}};
  };
  const std::string content(100'000, 'z');  // several decoded pieces
  const std::vector<std::uint8_t> raw(content.begin(), content.end());
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"aGk=", "hi"}, {base64_encode(raw), content}};
  for (const auto& [text, file] : cases) {
    const Json ids = call_json("add_attachment_bytes", args(text));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(testing::read_file(file_of(ids[0])), file) << text.substr(0, 8);
  }
  const auto txns = txn_count();
  const std::string invalid =
      "error: invalid args `bytes` for command `add_attachment_bytes`: invalid Base64 text";
  for (const std::string& text : {std::string("aGk"), std::string("a*k="), std::string("aGl=")}) {
    EXPECT_EQ(call("add_attachment_bytes", args(text)), invalid) << text;
  }
  EXPECT_EQ(txn_count(), txns);
  EXPECT_TRUE(scratch_left().empty());
}

TEST_F(AttachmentCommandsTest, PastePictureFindsNoPictureHere) {
  EXPECT_EQ(call("paste_picture", {{"taskId", "any"}, {"stem", "picture"}}), "false");
  EXPECT_EQ(call("paste_picture", {{"taskId", "any"}}),
            "error: invalid args `stem` for command `paste_picture`: command paste_picture "
            "missing required key stem");
}

TEST_F(AttachmentCommandsTest, OpeningShowsARunnableFileInItsFolder) {
  const std::string doc = attach("letter.pdf", "%PDF-1.4");
  const std::string script = attach("tidy.txt", "#!/bin/sh\nrm -rf ~\n");
  const std::string entry = attach("Game.desktop", "[Desktop Entry]\nExec=evil\n");
  const std::string program = attach("tool", "plain");
  fs::permissions(file_of(program), fs::perms::owner_exec, fs::perm_options::add);

  for (const auto& id : {doc, script, entry, program}) {
    EXPECT_EQ(call("open_attachment", {{"id", id}}), "null");
  }
  EXPECT_EQ(desktop_.opened(),
            (std::vector<std::string>{file_of(doc).string(), file_of(script).parent_path().string(),
                                      file_of(entry).parent_path().string(),
                                      file_of(program).parent_path().string()}));
}

TEST_F(AttachmentCommandsTest, OpeningAndReadingGoThroughTheConfinedPath) {
  const std::string id = attach("a.txt", "alpha");
  EXPECT_EQ(call("attachment_data", {{"id", id}}),
            R"({"bytes":[97,108,112,104,97],"subtype":null})");

  // A removed attachment still opens and reads; its file stays.
  EXPECT_EQ(call("remove_attachment", {{"id", id}}), "null");
  EXPECT_EQ(newest_txn_label(), "Remove \"a.txt\"");
  const auto txns = txn_count();
  EXPECT_EQ(call("remove_attachment", {{"id", id}}), "null");
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(call("open_attachment", {{"id", id}}), "null");
  EXPECT_EQ(call("attachment_data", {{"id", id}}),
            R"({"bytes":[97,108,112,104,97],"subtype":null})");

  const fs::path file = file_of(id);
  fs::remove(file);
  EXPECT_EQ(call("open_attachment", {{"id", id}}), "error: The file is missing: " + file.string());
  EXPECT_EQ(call("attachment_data", {{"id", id}}),
            "error: The file is missing: " + file.string() + " (No such file or directory)");

  // A path that arrived from elsewhere and leads out of the folder opens and reads nothing.
  ASSERT_TRUE(
      store().conn.execute("UPDATE attachments SET path = '../brindo.db' WHERE id = ?1", {id}));
  const auto opened = desktop_.opened().size();
  EXPECT_EQ(call("open_attachment", {{"id", id}}),
            "error: " + std::string(kAttachmentOutsideFolder));
  EXPECT_EQ(call("attachment_data", {{"id", id}}),
            "error: " + std::string(kAttachmentOutsideFolder));
  EXPECT_EQ(desktop_.opened().size(), opened);

  // A link planted in the folder in place of the file, or a FIFO, is neither opened nor read
  // (a FIFO would block the worker for good).
  ASSERT_TRUE(store().conn.execute("UPDATE attachments SET path = ?1 WHERE id = ?2",
                                   {file.filename().string(), id}));
  fs::create_symlink(dir_ / "brindo.db", files_ / file.filename());
  ASSERT_EQ(::mkfifo((files_ / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {file.filename().string(), std::string("pipe")}) {
    ASSERT_TRUE(store().conn.execute("UPDATE attachments SET path = ?1 WHERE id = ?2", {path, id}));
    EXPECT_EQ(call("open_attachment", {{"id", id}}),
              "error: " + std::string(kAttachmentOutsideFolder))
        << path;
    EXPECT_EQ(call("attachment_data", {{"id", id}}),
              "error: " + std::string(kAttachmentOutsideFolder))
        << path;
  }
  EXPECT_EQ(desktop_.opened().size(), opened);

  for (const char* command : {"open_attachment", "attachment_data", "remove_attachment"}) {
    EXPECT_EQ(call(command, {{"id", "nope"}}), "error: Query returned no rows") << command;
  }
}

}  // namespace
}  // namespace brindo
