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
#include <expected>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace corvane::teamd {

// Must be called once before any other function here (initialises libsodium).
Status initCrypto();

// Argon2id hash of `password` (libsodium's interactive limits, 64 MiB each).
// Hashing is memory-hard: at most kHashParallelism hashes (and checks) run at
// once, the rest wait, so a burst cannot exhaust memory. Callers reached by
// any member go through a HashGate first so that the wait stays short.
inline constexpr int kHashParallelism = 2;
Result<std::string> hashPassword(std::string_view password);
// True when `password` matches `encoded`. Takes as long for an unknown user
// when given dummyHash().
bool verifyPassword(std::string_view encoded, std::string_view password);
// A valid hash of a random password, for equal timing when the account is
// unknown. Made on the first call: call it once at start, so that the first
// sign-in with an unknown name does not take longer than later ones.
const std::string& dummyHash();

// 32 random bytes as unpadded base64url text (43 characters).
std::string newToken();
// Lower-case hex SHA-256 of the token text: the only form that is stored.
std::string tokenHash(std::string_view token);
// A random password of `n` characters from an unambiguous alphabet.
std::string randomPassword(std::size_t n);

// Brute-force protection for password checks that slows guessing down
// without letting anyone lock a user out for everyone.
//
// Failed attempts drain token buckets (refilled one token per `refill`, up to
// `burst`) kept per (account name, client address) pair, per address and per
// name. An attempt waits (429) while its pair's bucket is empty; and, unless
// the pair is known good (it signed in successfully within kKnownGoodFor),
// while its address's or its name's bucket is empty. So a flood of wrong
// passwords for a name from one place slows only that place; a spray of names
// from one address slows that address for names it has not used
// successfully; and a real user at an address they signed in from before
// gets through while others guess their name. A rule with burst 0 is off.
//
// Memory and cost are bounded: at most `maxEntries` entries, the least
// recently touched dropped first (a full bucket is the same as none), each
// operation O(1) on average. Thread-safe (guarded by mu_).
class Throttle {
 public:
  struct Rule {
    double burst = 0;
    std::chrono::milliseconds refill{1000};
  };
  static constexpr std::chrono::hours kKnownGoodFor{24 * 30};

  Throttle(Rule pair, Rule address, Rule name, std::size_t maxEntries = 20000)
      : pair_(pair), address_(address), name_(name), maxEntries_(maxEntries) {}

  // True when an attempt for (name, address) may be checked now.
  bool allow(const std::string& name, const std::string& address);
  void failed(const std::string& name, const std::string& address);
  // Forgets the pair's failures and remembers it as known good.
  void succeeded(const std::string& name, const std::string& address);

  std::size_t entries();

 private:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    double tokens = 0;
    Clock::time_point updated;
    Clock::time_point goodUntil;  // pairs only
    std::list<std::string>::iterator order;
  };
  Entry* find(const std::string& key, const Rule& rule, Clock::time_point now);  // refilled; null when absent
  Entry& touch(const std::string& key, const Rule& rule, Clock::time_point now);  // created when absent
  bool empty(const std::string& key, const Rule& rule, Clock::time_point now);
  void drain(const std::string& key, const Rule& rule, Clock::time_point now);

  const Rule pair_, address_, name_;
  const std::size_t maxEntries_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;  // guarded by mu_
  std::list<std::string> order_;                    // guarded by mu_; most recently touched first
};

// Admission to password hashing for requests any member can send: at most
// `capacity` requests inside at once (running or waiting for one of the
// kHashParallelism slots) and at most one per key (a sign-in pair or an
// account). Refuses at once instead of queueing, so that a flood from one
// member is turned away quickly and others' sign-ins wait behind at most
// `capacity` hashes. Thread-safe (guarded by mu_).
class HashGate {
 public:
  explicit HashGate(std::size_t capacity) : capacity_(capacity) {}

  enum class Refused { KeyBusy, Full };
  // Holds the place until destroyed.
  class Pass {
   public:
    Pass(HashGate* gate, std::string key) : gate_(gate), key_(std::move(key)) {}
    Pass(Pass&& o) noexcept : gate_(std::exchange(o.gate_, nullptr)), key_(std::move(o.key_)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass() {
      if (gate_ != nullptr) gate_->leave(key_);
    }

   private:
    HashGate* gate_;
    std::string key_;
  };
  std::expected<Pass, Refused> enter(const std::string& key);

 private:
  void leave(const std::string& key);
  const std::size_t capacity_;
  std::mutex mu_;
  std::unordered_set<std::string> inside_;  // guarded by mu_
};

}  // namespace corvane::teamd
