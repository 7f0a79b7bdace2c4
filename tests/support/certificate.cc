/*
 * Makes a throwaway key and self-signed certificate with OpenSSL and leaves them as two PEM files
 * in a fresh temporary directory. The constructor does all the work in a fixed order: directory,
 * key, certificate fields, extensions, signature, files. Failed steps that are checked go through
 * one throwing helper, and smart pointers free the key and certificate on the way out. The
 * destructor deletes both files before the directory, because rmdir only removes an empty one.
 */
#include "support/certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

namespace corvane::testing {
namespace {

template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

[[noreturn]] void die(const char* what) { throw std::runtime_error(std::string("openssl: ") + what); }

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are the same certificate here, since it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) die("extension");
  // X509_add_ext appends a copy (-1 means at the end), so ext still belongs to this function and
  // is freed below.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void writePem(const std::string& path, const std::function<int(FILE*)>& write) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) die("open output file");
  const int ok = write(f);
  // fclose runs first, so the file is closed even when the write failed; it also flushes, which is
  // where a full disk can show up.
  if (std::fclose(f) != 0 || ok != 1) die("write PEM");
}

}  // namespace

SelfSignedCertificate::SelfSignedCertificate() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/corvane-cert-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) die("mkdtemp");
  dir_ = templ;
  certFile_ = dir_ + "/cert.pem";
  keyFile_ = dir_ + "/key.pem";

  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) die("key generation");
  CertPtr cert(X509_new());
  if (!cert) die("X509_new");
  // The stored version counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(::getpid()) + 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // The signature covers the fields as they stand now, so every change to the certificate must
  // come before this call.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) die("sign");

  writePem(keyFile_, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  writePem(certFile_, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
}

SelfSignedCertificate::~SelfSignedCertificate() {
  ::unlink(certFile_.c_str());
  ::unlink(keyFile_.c_str());
  ::rmdir(dir_.c_str());
}

}  // namespace corvane::testing
