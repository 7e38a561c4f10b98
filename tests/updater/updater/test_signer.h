#pragma once
// A minisign key pair made for the test, signing like `minisign -S` does, so that the updater's
// verification is tested against files of the real format.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brindo::testing {

class TestSigner {
 public:
  TestSigner();

  // The Base64 text of the public key file, as the updater's settings hold it.
  std::string public_key_base64() const;

  struct Options {
    std::string algorithm = "ED";
    std::string trusted_comment = "timestamp:1765000000\tfile:Brindo.AppImage\tprehashed";
    // Set to edit the trusted comment after signing.
    std::string trusted_comment_shown;
  };
  // The Base64 text of the signature file of `data`.
  std::string sign(std::string_view data) const { return sign(data, Options{}); }
  std::string sign(std::string_view data, const Options& options) const;

 private:
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

// Standard Base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace brindo::testing
