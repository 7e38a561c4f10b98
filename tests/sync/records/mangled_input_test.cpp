// Readers of outside input must refuse damaged input cleanly, never crash or read out of
// bounds (this runs under the sanitizers).

#include <gtest/gtest.h>

#include <random>

#include "support/sync_test_keys.h"
#include "sync/envelope.h"
#include "sync/invite_link.h"
#include "sync/payload_records.h"
#include "sync/sync_link.h"

namespace brindo {
namespace {

// Makes one to four random edits: a byte overwritten, up to eight bytes cut, or one character that
// matters in JSON inserted. Empty text ends the loop, since rng() % text.size() would divide by
// zero. The result can equal the input, because an overwrite may draw the byte already there.
std::string mangle(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = rng() % text.size();
    switch (rng() % 3) {
      case 0:
        text[at] = static_cast<char>(rng() % 256);
        break;
      case 1:
        text.erase(at, 1 + rng() % 8);
        break;
      default:
        // The \\0 is a backslash and the digit 0, not a NUL, so the literal holds 11 characters
        // and % 11 never picks its terminator.
        text.insert(at, 1, "[]{}\",:\\0e-"[rng() % 11]);
        break;
    }
  }
  return text;
}

TEST(MangledInput, ReadersRefuseWithoutCrashing) {
  const std::string batch =
      R"([{"h":"0001700000000-00000-abcd1234","d":"abcd1234","e":"task","i":"t1","f":"title","v":{"a":[1,2.5e3,-7,null,true]}}])";
  const std::string blob = R"({"file":"f1","path":"a/b.txt","data":"aGk="})";
  const std::string invite = R"({"k":"K","url":"https://s","project":"p","title":"T","from":"A"})";
  const std::string link = sync_link("https://s.example", testing::counting_key());
  const std::string invite_link = make_invite_link("tok12345", testing::counting_key());
  auto sealed = seal_envelope(testing::counting_key(), to_bytes(batch));
  ASSERT_TRUE(sealed);
  const std::string envelope(as_text(*sealed));

  // A fixed seed repeats the same inputs on each run. The calls share one generator, so adding or
  // moving one changes the later inputs.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 3000; ++round) {
    (void)read_change_batch(to_bytes(mangle(batch, rng)));
    (void)read_file_blob(to_bytes(mangle(blob, rng)));
    (void)read_invite_info(to_bytes(mangle(invite, rng)));
    (void)parse_sync_link(mangle(link, rng));
    (void)parse_invite_link(mangle(invite_link, rng));
    if (round % 10 == 0) {
      auto opened = open_envelope(testing::counting_key(), to_bytes(mangle(envelope, rng)));
      // An envelope that mangle left unchanged still opens, and must then give back exactly the
      // sealed batch.
      if (opened) {
        EXPECT_EQ(as_text(*opened), batch);
      }
    }
  }
}

}  // namespace
}  // namespace brindo
