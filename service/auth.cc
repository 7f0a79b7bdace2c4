/*
 * Wraps libsodium for password hashes and session tokens, and holds the logic of the two guards in
 * front of password checks. Throttle decides from earlier failures whether an attempt may be made
 * now; HashGate limits how many requests wait for a hash. A caller asks the throttle first, then
 * enters the gate, verifies, and reports the result back through failed() or succeeded(). Each
 * hash or check also takes one of the process-wide slots.
 */
#include "auth.h"

#include <sodium.h>

#include <algorithm>
#include <semaphore>

namespace corvane::teamd {

namespace {
std::counting_semaphore<kHashParallelism>& hashSlots() {
  static std::counting_semaphore<kHashParallelism> slots(kHashParallelism);
  return slots;
}
// One of the hashing slots, for the duration of a hash or check.
class HashSlot {
 public:
  // Blocks until a slot is free. The destructor gives it back on every way out, including the
  // failure return of hashPassword.
  HashSlot() { hashSlots().acquire(); }
  ~HashSlot() { hashSlots().release(); }
  HashSlot(const HashSlot&) = delete;
  HashSlot& operator=(const HashSlot&) = delete;
};
}  // namespace

Status initCrypto() {
  // sodium_init returns 1 when the library was already initialised, so only a negative value is a
  // failure.
  if (sodium_init() < 0) return fail(Error::plain("无法初始化加密库"));
  return ok();
}

Result<std::string> hashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  HashSlot slot;
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return fail(Error::plain("密码处理失败"));
  }
  return std::string(out);
}

bool verifyPassword(std::string_view encoded, std::string_view password) {
  std::string enc(encoded);  // must be NUL-terminated
  HashSlot slot;
  return crypto_pwhash_str_verify(enc.c_str(), password.data(), password.size()) == 0;
}

// The hash is computed once, even when several threads arrive together, and kept until the process
// ends. It takes a hashing slot itself, so it must not be called by code already holding one.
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

// No salt is used: the same token must give the same text, because sessions are looked up by it.
// 32 bytes become 64 hex digits.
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
  // randombytes_uniform gives each character the same chance, which a plain remainder would not.
  for (std::size_t i = 0; i < n; ++i) out += kAlphabet[randombytes_uniform(size)];
  return out;
}

// Refill is worked out on access, not by a timer, and fractions count: an empty bucket with a
// refill of 1 s holds 2.5 tokens after 2.5 s, capped at burst. Looking does not move the key in
// order_, so only touch() delays its eviction.
Throttle::Entry* Throttle::find(const std::string& key, const Rule& rule, Clock::time_point now) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  Entry& e = it->second;
  const double refilled = std::chrono::duration<double>(now - e.updated) / std::chrono::duration<double>(rule.refill);
  e.tokens = std::min(rule.burst, e.tokens + refilled);
  e.updated = now;
  return &e;
}

Throttle::Entry& Throttle::touch(const std::string& key, const Rule& rule, Clock::time_point now) {
  if (Entry* e = find(key, rule, now)) {
    // splice moves the list node without invalidating iterators, so the stored `order` stays
    // right.
    order_.splice(order_.begin(), order_, e->order);
    return *e;
  }
  // Makes room before inserting, so the new key cannot be the one dropped. The map entry goes
  // first because its key is read from the list node that pop_back destroys.
  while (entries_.size() >= maxEntries_ && !order_.empty()) {
    entries_.erase(order_.back());
    order_.pop_back();
  }
  order_.push_front(key);
  Entry& e = entries_[key];
  e.tokens = rule.burst;
  e.updated = now;
  e.order = order_.begin();
  return e;
}

bool Throttle::empty(const std::string& key, const Rule& rule, Clock::time_point now) {
  if (rule.burst <= 0) return false;
  const Entry* e = find(key, rule, now);
  // Less than one whole token counts as empty, so 0.9 still waits. An unknown key has a full
  // bucket.
  return e != nullptr && e->tokens < 1;
}

void Throttle::drain(const std::string& key, const Rule& rule, Clock::time_point now) {
  if (rule.burst <= 0) return;
  Entry& e = touch(key, rule, now);
  // Stops at zero, so a long flood builds up no debt: one refill period later an attempt is
  // possible again.
  e.tokens = std::max(0.0, e.tokens - 1);
}

namespace {
// Keys of the three tables share one map; the prefixes keep them apart and
// the NUL separates a name from an address (neither can hold one).
std::string pairKey(const std::string& name, const std::string& address) {
  return std::string("p", 1) + name + std::string(1, '\0') + address;
}
std::string addressKey(const std::string& address) { return "a" + address; }
std::string nameKey(const std::string& name) { return "n" + name; }
}  // namespace

// Only looks and takes no token; the cost of an attempt is charged by failed(). The pair's own
// bucket is tested first, so even a known good pair waits after too many failures of its own.
bool Throttle::allow(const std::string& name, const std::string& address) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  if (empty(pairKey(name, address), pair_, now)) return false;
  const Entry* pair = find(pairKey(name, address), pair_, now);
  if (pair != nullptr && pair->goodUntil > now) return true;
  return !empty(addressKey(address), address_, now) && !empty(nameKey(name), name_, now);
}

void Throttle::failed(const std::string& name, const std::string& address) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  drain(pairKey(name, address), pair_, now);
  drain(addressKey(address), address_, now);
  drain(nameKey(name), name_, now);
}

// Refills only the pair. The address and name buckets keep their losses, so one success does not
// clear the failures of others.
void Throttle::succeeded(const std::string& name, const std::string& address) {
  const auto now = Clock::now();
  std::lock_guard<std::mutex> lock(mu_);
  Entry& e = touch(pairKey(name, address), pair_, now);
  e.tokens = pair_.burst;
  e.goodUntil = now + kKnownGoodFor;
}

std::size_t Throttle::entries() {
  std::lock_guard<std::mutex> lock(mu_);
  return entries_.size();
}

// Tests the key before the capacity, so a repeated key is reported as KeyBusy even when the gate
// is full. The Pass points back to this gate, which must outlive it.
std::expected<HashGate::Pass, HashGate::Refused> HashGate::enter(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  if (inside_.contains(key)) return std::unexpected(Refused::KeyBusy);
  if (inside_.size() >= capacity_) return std::unexpected(Refused::Full);
  inside_.insert(key);
  return Pass(this, key);
}

void HashGate::leave(const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  inside_.erase(key);
}

}  // namespace corvane::teamd
