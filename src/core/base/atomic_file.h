#pragma once
// Writing whole files so that a reader sees either the old content or the whole new one, never
// half a file: the bytes go to a temporary file on the target's file system, are synced to the
// disk, and the file is renamed over the target. This is the program's only way to put a whole
// file in place (attachments, received files, markers, desktop entries and icons, Claude
// Desktop's settings, backups, the updater's AppImage).
//
// A durable write also syncs the target's folder, so that the new name itself survives a power
// cut: a caller asks for it when something it does next relies on the name (a committed row
// that names the file, older backups pruned). The one rule for the folder: a durable write
// fails when the folder cannot be synced (opened or fsync'd), with the new file already in
// place, so that the caller never goes on as if the name were safe; a write that is not
// durable never syncs the folder.
//
// The temporary file always has a new name of its own (hidden, random, ending in ".partial"),
// made exclusively and never through a symbolic link, so that nothing planted under a name the
// write is known to use can take the bytes elsewhere. A write into a folder that others' files
// may fill (the attachments folder) also names the folder it lies beneath: the folders below
// that one are then opened without following a link, so the write lands inside it whatever
// links are planted there.
//
// Failures give the system's message alone (kind kIo), for the caller to put in its context.
// Whatever fails before the rename, the target is as it was and the temporary file is gone.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/error.h"

namespace brindo {

struct FileWriteOptions {
  // The new file's permission bits, set exactly whatever the umask; none: the bits the umask
  // leaves of 0666 for a new file (replace_file_with: the bits the file has).
  std::optional<mode_t> mode = {};
  // Sync the folder after the rename (see above).
  bool durable = false;
  // The folder the temporary file is made in, on the target's file system; empty: the target's
  // own folder.
  std::filesystem::path temp_folder = {};
  // A folder the target (and `temp_folder`) lie beneath: the folders below it are opened with
  // open_folder_beneath, so a link among them fails the write. Empty: the paths are taken as
  // they are.
  std::filesystem::path beneath = {};
  // With `beneath`: make the target's missing folders (open_folder_beneath's MakeFolders::kYes,
  // or kDurably for a durable write).
  bool make_folders = false;
};

// An open folder, closed when it goes. Move-only.
class OpenFolder {
 public:
  OpenFolder() = default;
  explicit OpenFolder(int fd) : fd_(fd) {}
  ~OpenFolder();
  OpenFolder(OpenFolder&& other) noexcept;
  OpenFolder& operator=(OpenFolder&& other) noexcept;
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class MakeFolders {
  kNo,       // a missing folder fails ("No such file or directory")
  kYes,      // missing folders are made, owner-only (0700)
  kDurably,  // and each new one's name is synced into its parent before the call returns
};

// Opens the folder `relative` beneath `root` one component at a time, never through a symbolic
// link: `root` itself is taken as given (a data folder kept on another disk may be a link, and
// may be made), but a link or a file in place of a folder below it fails with "Not a
// directory", so what is opened always lies inside `root`. An absolute `relative`,
// or one holding ".." or ".", is refused ("bad file path", kRefusedInput); an empty one opens
// `root`. A missing folder fails with "No such file or directory" of kind kNotFound; other
// failures give the system's message.
[[nodiscard]] Result<OpenFolder> open_folder_beneath(const std::filesystem::path& root,
                                                     const std::filesystem::path& relative,
                                                     MakeFolders make = MakeFolders::kNo);

// Writes all of `bytes` to `fd`, again after a short write or an interrupt; gives 0 or the
// errno of the failed write.
int write_all(int fd, std::span<const std::uint8_t> bytes);

// Syncs a folder's entries (fsync on the folder; the empty path is the working folder). Fails
// with the system's message.
[[nodiscard]] Status sync_folder(const std::filesystem::path& folder);

// Puts a file holding `bytes` at `path`, replacing whatever file is there.
[[nodiscard]] Status write_file_atomically(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> bytes,
                                           const FileWriteOptions& options = {});
[[nodiscard]] Status write_file_atomically(const std::filesystem::path& path,
                                           std::string_view bytes,
                                           const FileWriteOptions& options = {});

// The same with the content written by `fill` to the temporary file's descriptor (which stays
// the caller's to write, not to close): for content too large to hold or made as it is copied.
// A failure of `fill` is given as it is.
[[nodiscard]] Status write_file_atomically(const std::filesystem::path& path,
                                           const FileWriteOptions& options,
                                           const std::function<Status(int fd)>& fill);

// For content that is checked between being written and being put in place (a downloaded
// package): a new file, open for writing and readable by its owner only, under a hidden random
// name in `target`'s folder, its descriptor (the caller closes it) and its path.
[[nodiscard]] Result<std::pair<int, std::filesystem::path>> create_file_beside(
    const std::filesystem::path& target);

// Puts the file `source`, which must lie on `target`'s file system, in place of `target`: gives
// it `options.mode`, syncs it, renames it over `target` and, when durable, syncs the folder.
// `options.temp_folder`, `beneath` and `make_folders` are not used. A failure before the rename
// leaves both files as they were.
[[nodiscard]] Status replace_file_with(const std::filesystem::path& target,
                                       const std::filesystem::path& source,
                                       const FileWriteOptions& options);

// "<message> (<path>)": a failure's text that says which file it concerns.
std::string file_error_text(std::string_view message, const std::filesystem::path& path);

// `result`, its failure's message followed by the path it concerns (file_error_text).
template <class T>
Result<T> naming_file(Result<T> result, const std::filesystem::path& path) {
  if (result) return result;
  return fail(Error(file_error_text(result.error().message(), path), result.error().kind()));
}

}  // namespace brindo
