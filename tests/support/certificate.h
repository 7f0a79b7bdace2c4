// Self-signed TLS material made at run time for test servers on 127.0.0.1.
#pragma once

#include <string>

namespace corvane::testing {

// A fresh P-256 key and a self-signed certificate for CN "127.0.0.1" with the
// subject alternative names IP:127.0.0.1 and DNS:localhost, valid from an
// hour ago for one day, written as PEM files into a private temporary
// directory that is removed with the object. Throws std::runtime_error when
// OpenSSL fails (tests only).
class SelfSignedCertificate {
 public:
  SelfSignedCertificate();
  ~SelfSignedCertificate();
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

  // The certificate; also usable as the only trusted root of a client
  // (HttpOptions::caFile) to make the server trusted.
  const std::string& certFile() const { return certFile_; }
  const std::string& keyFile() const { return keyFile_; }

 private:
  std::string dir_;
  std::string certFile_;
  std::string keyFile_;
};

}  // namespace corvane::testing
