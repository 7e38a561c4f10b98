// A minisign signature as an update manifest carries it, checked against a package. The input
// is the signature file's text, a zero byte, then the package's bytes; the target sends the file
// as the manifest does (Base64), and the input whole as if it were that Base64 text. Also read
// as a public key file. A signature that verifies covers that package alone: one byte more and
// it fails; checked by the package's hash it answers as checked by the package.

#include <sodium.h>

#include <array>
#include <string>

#include "core/base/base64.h"
#include "fuzz_check.h"
#include "updater/minisign.h"

namespace {

// The key the checks run against, the same every run: made from a fixed seed.
const brindo::MinisignPublicKey& fixed_key() {
  static const brindo::MinisignPublicKey key = [] {
    FUZZ_CHECK(sodium_init() >= 0);
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
    brindo::MinisignPublicKey k;
    crypto_sign_seed_keypair(k.key.data(), secret.data(), seed.data());
    k.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
    return k;
  }();
  return key;
}

std::string base64_of(std::string_view text) {
  return brindo::base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindo;
  const std::string_view input = fuzz::as_text(data, size);
  const auto zero = input.find('\0');
  const std::string_view file = input.substr(0, zero);
  const std::string_view package =
      zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  const std::string file_base64 = base64_of(file);

  (void)read_minisign_public_key(file_base64);
  (void)read_minisign_public_key(input);
  const bool verified = verify_minisign(package, file_base64, fixed_key()).has_value();
  FUZZ_CHECK(verify_minisign_hash(minisign_hash(package), file_base64, fixed_key()).has_value() ==
             verified);
  if (verified) FUZZ_CHECK(!verify_minisign(std::string(package) + "x", file_base64, fixed_key()));
  (void)verify_minisign(package, input, fixed_key());
  return 0;
}
