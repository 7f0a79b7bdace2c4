// Credentials of the team service: password hashes, session tokens and the
// sign-in rate limit.
//
// Passwords are stored only as Argon2id hashes in libsodium's encoded form
// (algorithm, parameters and salt inside the text). Session tokens are 32
// random bytes handed to the client once; the store keeps only the SHA-256 of
// the token text, so a copy of the database does not yield usable sessions.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::teamd {

// Must be called once before any other function here (initialises libsodium).
Status initCrypto();

// Argon2id hash of `password` (libsodium's interactive limits). Hashing is
// memory-hard; at most one hash runs at a time so that a burst of sign-ins
// cannot exhaust memory.
Result<std::string> hashPassword(std::string_view password);
// True when `password` matches `encoded`. Takes as long for an unknown user
// when given dummyHash().
bool verifyPassword(std::string_view encoded, std::string_view password);
// A valid hash of a random password, for equal timing when the account is unknown.
const std::string& dummyHash();

// 32 random bytes as unpadded base64url text (43 characters).
std::string newToken();
// Lower-case hex SHA-256 of the token text: the only form that is stored.
std::string tokenHash(std::string_view token);
// A random password of `n` characters from an unambiguous alphabet.
std::string randomPassword(std::size_t n);

// Sliding-window limiter: at most `limit` events per key within `window`.
// Thread-safe (guarded by mu_). Old keys are pruned as the map grows.
class RateLimiter {
 public:
  RateLimiter(std::size_t limit, std::chrono::seconds window) : limit_(limit), window_(window) {}
  // Records an attempt for `key`; false when the key is over its limit (the
  // refused attempt is not recorded, so waiting always helps).
  bool allow(const std::string& key);

 private:
  using Clock = std::chrono::steady_clock;
  const std::size_t limit_;
  const std::chrono::seconds window_;
  std::mutex mu_;
  std::map<std::string, std::deque<Clock::time_point>> events_;  // guarded by mu_
};

}  // namespace corvane::teamd
