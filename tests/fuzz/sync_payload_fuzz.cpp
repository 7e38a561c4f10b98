// An opened sync payload as another device might send it: each reader takes any bytes without
// crashing, and what it reads writes out and reads back the same.

#include <span>

#include "fuzz_check.h"
#include "sync/payload_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const std::span<const std::uint8_t> payload(data, size);
  (void)is_change_batch(payload);

  if (const auto batch = read_change_batch(payload)) {
    const auto again = read_change_batch(to_bytes(change_batch_json(*batch)));
    FUZZ_CHECK(again.has_value() && *again == *batch);
  }
  if (const auto blob = read_file_blob(payload)) {
    const auto again = read_file_blob(serialize_file_blob(*blob));
    FUZZ_CHECK(again.has_value() && again->file == blob->file && again->path == blob->path &&
               again->data == blob->data);
  }
  if (const auto invite = read_invite_info(payload)) {
    const auto again = read_invite_info(serialize_invite_info(*invite));
    FUZZ_CHECK(again.has_value() && again->k == invite->k && again->url == invite->url &&
               again->project == invite->project);
  }
  return 0;
}
