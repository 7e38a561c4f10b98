#pragma once
// A certificate authority and a server certificate for 127.0.0.1, made fresh for each test
// run, so that the updater's TLS is tested for real while trusting only this CA.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace brindo::testing {

class TestTls {
 public:
  TestTls();
  ~TestTls();
  TestTls(const TestTls&) = delete;
  TestTls& operator=(const TestTls&) = delete;

  X509* server_cert() const { return server_cert_; }
  EVP_PKEY* server_key() const { return server_key_; }
  // The CA certificate as PEM text, for a CA file.
  std::string ca_pem() const;

 private:
  EVP_PKEY* ca_key_ = nullptr;
  X509* ca_cert_ = nullptr;
  EVP_PKEY* server_key_ = nullptr;
  X509* server_cert_ = nullptr;
};

}  // namespace brindo::testing
