#include "auth.h"

#include <sodium.h>

namespace corvane::teamd {

namespace {
std::mutex& hashMutex() {
  static std::mutex mu;
  return mu;
}
}  // namespace

Status initCrypto() {
  if (sodium_init() < 0) return fail(Error::plain("无法初始化加密库"));
  return ok();
}

Result<std::string> hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  std::lock_guard<std::mutex> lock(hashMutex());
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return fail(Error::plain("密码处理失败"));
  }
  return std::string(out);
}

bool verifyPassword(std::string_view encoded, std::string_view password) {
  std::string enc(encoded);  // must be NUL-terminated
  std::lock_guard<std::mutex> lock(hashMutex());
  return crypto_pwhash_str_verify(enc.c_str(), password.data(), password.size()) == 0;
}

const std::string& dummyHash() {
  static const std::string h = [] {
    auto r = hashPassword(randomPassword(24));
    return r ? *r : std::string();
  }();
  return h;
}

std::string newToken() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(raw, sizeof raw);
  return out;
}

std::string tokenHash(std::string_view token) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, h, sizeof h);
  return hex;
}

std::string randomPassword(std::size_t n) {
  static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  const uint32_t size = sizeof kAlphabet - 1;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += kAlphabet[randombytes_uniform(size)];
  return out;
}

bool RateLimiter::allow(const std::string& key) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  if (events_.size() > 10000) {
    for (auto it = events_.begin(); it != events_.end();) {
      if (it->second.empty() || now - it->second.back() > window_) {
        it = events_.erase(it);
      } else {
        ++it;
      }
    }
  }
  auto& q = events_[key];
  while (!q.empty() && now - q.front() > window_) q.pop_front();
  if (q.size() >= limit_) return false;
  q.push_back(now);
  return true;
}

}  // namespace corvane::teamd
