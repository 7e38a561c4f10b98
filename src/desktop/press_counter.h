#pragma once
// The numbers of the key presses a window gives its page: they only rise, from one start of the
// program to the next, whatever the clock does. Each is the larger of the last one plus one and
// the clock (microseconds since the epoch), so that numbers follow the clock where it is right.
// The page keeps the latest number it had with the text it keeps, and after a death of its web
// process is given again only the presses above the highest number its kept text holds: a
// clock put back between two runs must not make the presses of the later run fall below it.
//
// The file holds a number above every one given: written ahead (a minute of the clock past the
// latest given) when a number passes it, so that a program that dies without a word leaves it
// above its last press, and typing writes it about once a minute.
#include <cstdint>
#include <filesystem>

namespace brindo {

inline constexpr std::uint64_t kPressesAhead = 60'000'000;

class PressCounter {
 public:
  // Reads the file (missing or unreadable: nothing stored; an empty path: no file, the numbers
  // follow the clock alone). Main thread.
  explicit PressCounter(std::filesystem::path file);

  // The next number, `clock` being the time now in microseconds since the epoch. A failed
  // write of the file goes to standard error (the first only); the numbers still rise.
  std::uint64_t next(std::uint64_t clock);

  std::uint64_t last() const { return last_; }

 private:
  std::filesystem::path file_;
  std::uint64_t last_ = 0;    // the latest number given, or the stored one at start
  std::uint64_t stored_ = 0;  // the number in the file
  bool told_ = false;         // a failed write was reported
};

}  // namespace brindo
