// An invite link as a person pastes it: what reads makes the same link again, and that link
// reads back to the same token and key.

#include "fuzz_check.h"
#include "sync/invite_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  auto link = parse_invite_link(fuzz::as_text(data, size));
  if (!link) return 0;
  FUZZ_CHECK(link->token.size() >= 8 && link->token.size() <= 64);
  auto again = parse_invite_link(make_invite_link(link->token, link->key));
  FUZZ_CHECK(again.has_value() && again->token == link->token && again->key == link->key);
  return 0;
}
