/*
 * Gives rising numbers and keeps a higher one in the file, from which the constructor starts the
 * next run.
 */
#include "desktop/press_counter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "core/base/atomic_file.h"

namespace brindo {

PressCounter::PressCounter(std::filesystem::path file) : file_(std::move(file)) {
  if (file_.empty()) return;
  std::ifstream in(file_);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint64_t stored = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stored);
  // Text without a leading number, or with one too large, leaves both at 0; the newline after the
  // digits just ends the parse.
  if (error == std::errc() && end != text.data()) last_ = stored_ = stored;
}

std::uint64_t PressCounter::next(std::uint64_t clock) {
  // With 500 stored and the clock put back to 100, this gives 501; that passes 500, so 60,000,501
  // is written.
  last_ = std::max(last_ + 1, clock);
  if (last_ > stored_ && !file_.empty()) {
    const std::uint64_t ahead = last_ + kPressesAhead;
    std::error_code ignored;  // a folder that cannot be made fails the write below
    std::filesystem::create_directories(file_.parent_path(), ignored);
    const Status written = write_file_atomically(file_, std::to_string(ahead) + "\n");
    if (!written && !std::exchange(told_, true)) {
      std::fprintf(stderr, "key press numbers: %s\n", written.error().full().c_str());
    }
    stored_ = ahead;  // a failed write is tried again a minute on
  }
  return last_;
}

}  // namespace brindo
