/*
 * Parses keys and signatures in the minisign text format and checks Ed25519 signatures over memory
 * or a file. Text is split into lines, decoded from base64 and copied into fixed-size fields, so
 * later steps work with checked lengths. Both verify functions pick a key by id, bring the data
 * into its signed form (raw bytes or a BLAKE2b-512 digest) and end in the same final step. That
 * step checks two signatures: one over the data, one that ties the trusted comment to it.
 */
#include "minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

namespace corvane::tools {
namespace {

int b64value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string_view trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line, while
// a blank line in between is kept, so callers can rely on fixed line positions.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view l = text.substr(start, nl - start);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    start = nl + 1;
  }
  return out;
}

bool ed25519Verify(const std::array<unsigned char, 32>& key, const unsigned char* sig,
                   const unsigned char* msg, std::size_t len) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The digest argument stays null because Ed25519 does its own hashing, and OpenSSL refuses a
  // digest name here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  // Only 1 means valid; 0 and negative error codes must both count as failure, so the result is
  // compared and not converted to bool.
  return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

// The result points into `trusted`, so that vector must stay alive and unchanged while the key is
// in use. The id only selects a candidate; the proof comes from finish().
Result<const PublicKey*> findKey(const Signature& sig, const std::vector<PublicKey>& trusted) {
  auto it = std::find_if(trusted.begin(), trusted.end(),
                         [&](const PublicKey& k) { return k.keyId == sig.keyId; });
  if (it == trusted.end()) {
    return fail(Error::plain("signed with key " + keyIdText(sig.keyId) +
                             ", which is not trusted for this requirement"));
  }
  return &*it;
}

Result<void> finish(const Signature& sig, const PublicKey& key, const unsigned char* msg,
                    std::size_t len) {
  if (!ed25519Verify(key.key, sig.sig.data(), msg, len)) {
    return fail(Error::plain("invalid signature: the signed data was modified or the signature is not "
                             "from key " + keyIdText(key.keyId)));
  }
  // The second signature covers the 64 raw signature bytes followed by the comment, in that order.
  // This keeps a comment from being moved to another signature.
  std::string global(reinterpret_cast<const char*>(sig.sig.data()), sig.sig.size());
  global += sig.trustedComment;
  if (!ed25519Verify(key.key, sig.globalSig.data(),
                     reinterpret_cast<const unsigned char*>(global.data()), global.size())) {
    return fail(Error::plain("invalid signature: the trusted comment was modified"));
  }
  return {};
}

}  // namespace

// Decodes four characters at a time into 24 bits. Empty text gives an empty string, not nullopt,
// so callers check the decoded size. Line breaks inside the text are rejected, since they are not
// in the alphabet.
std::optional<std::string> base64Decode(std::string_view text) {
  text = trimLine(text);
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; elsewhere '='
      // fails in b64value().
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        if (pad > 0) return std::nullopt;
        v[k] = b64value(c);
        if (v[k] < 0) return std::nullopt;
      }
    }
    std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                      (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
    // For "QUI=" the values 16, 20, 8, 0 give n = 0x414200; one pad drops the last byte, leaving
    // "AB".
    out.push_back(static_cast<char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xff));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xff));
  }
  return out;
}

std::string keyIdText(const std::array<unsigned char, 8>& id) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // minisign prints the little-endian 64-bit number.
  for (int i = 7; i >= 0; --i) {
    out.push_back(digits[id[i] >> 4]);
    out.push_back(digits[id[i] & 15]);
  }
  return out;
}

// Takes the first line that is neither blank nor an untrusted comment, so a whole .pub file and a
// bare key line both work.
Result<PublicKey> parsePublicKey(std::string_view text) {
  std::string_view b64 = trimLine(text);
  for (auto l : lines(text)) {
    l = trimLine(l);
    if (!l.empty() && !l.starts_with("untrusted comment:")) {
      b64 = l;
      break;
    }
  }
  auto raw = base64Decode(b64);
  // 42 is 2 algorithm bytes, 8 id bytes and 32 key bytes; checking it first keeps the copies below
  // within bounds.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') {
    return fail(Error::plain("not a minisign Ed25519 public key"));
  }
  PublicKey k;
  std::memcpy(k.keyId.data(), raw->data() + 2, 8);
  std::memcpy(k.key.data(), raw->data() + 10, 32);
  return k;
}

// One bad item fails the whole list, and an empty list is not an error. Since spaces separate
// items too, a .pub comment line would be split into words and refused; only bare key lines fit
// here.
Result<std::vector<PublicKey>> parsePublicKeys(std::string_view text) {
  std::vector<PublicKey> keys;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find_first_of(";, \t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    auto item = text.substr(start, end - start);
    if (!item.empty()) {
      auto k = parsePublicKey(item);
      if (!k) return fail(k.error());
      keys.push_back(*k);
    }
    start = end + 1;
  }
  return keys;
}

Result<Signature> parseSignature(std::string_view text) {
  auto ls = lines(text);
  if (ls.size() < 4 || !ls[0].starts_with("untrusted comment:") ||
      !ls[2].starts_with("trusted comment: ")) {
    return fail(Error::plain("malformed signature"));
  }
  // Blank lines may follow the fourth line, but further content is refused.
  for (std::size_t i = 4; i < ls.size(); ++i) {
    if (!trimLine(ls[i]).empty()) return fail(Error::plain("malformed signature"));
  }
  auto raw = base64Decode(ls[1]);
  auto global = base64Decode(ls[3]);
  // 74 is 2 algorithm bytes, 8 id bytes and 64 signature bytes.
  if (!raw || raw->size() != 74 || !global || global->size() != 64) {
    return fail(Error::plain("malformed signature"));
  }
  Signature s;
  std::string_view alg(raw->data(), 2);
  if (alg == "ED") {
    s.prehashed = true;
  } else if (alg != "Ed") {
    return fail(Error::plain("unsupported signature algorithm"));
  }
  std::memcpy(s.keyId.data(), raw->data() + 2, 8);
  std::memcpy(s.sig.data(), raw->data() + 10, 64);
  // The comment is not trimmed, because its exact bytes are signed; only a carriage return at the
  // line end was dropped by lines().
  s.trustedComment = std::string(ls[2].substr(std::strlen("trusted comment: ")));
  std::memcpy(s.globalSig.data(), global->data(), 64);
  return s;
}

Result<void> verifyData(const Signature& sig, std::string_view data,
                        const std::vector<PublicKey>& trusted) {
  auto key = findKey(sig, trusted);
  if (!key) return fail(key.error());
  if (!sig.prehashed) {
    return finish(sig, **key, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }
  unsigned char digest[64];
  unsigned int n = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &n, EVP_blake2b512(), nullptr) != 1) {
    return fail(Error::plain("cannot hash the signed data"));
  }
  return finish(sig, **key, digest, n);
}

// Reads exactly `length` bytes from the start and ignores what follows, so data with a trailer can
// be checked. A shorter file fails as unreadable.
Result<void> verifyFile(const Signature& sig, const std::string& path, std::uint64_t length,
                        const std::vector<PublicKey>& trusted) {
  auto key = findKey(sig, trusted);
  if (!key) return fail(key.error());
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(Error::plain("cannot open " + path));
  if (!sig.prehashed) {
    // The data is loaded whole because Ed25519 verification takes the message in one call; the
    // prehashed form below needs only a fixed buffer.
    std::string data(length, '\0');
    if (!in.read(data.data(), static_cast<std::streamsize>(length))) {
      return fail(Error::plain("cannot read " + path));
    }
    return finish(sig, **key, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) {
    return fail(Error::plain("cannot hash the signed data"));
  }
  std::vector<char> buf(1 << 20);
  std::uint64_t left = length;
  while (left > 0) {
    // The minimum stops the hash at `length`: 2,500,000 bytes are read as 1,048,576 twice and then
    // 402,848.
    auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buf.size()));
    if (!in.read(buf.data(), want)) return fail(Error::plain("cannot read " + path));
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(want));
    left -= static_cast<std::uint64_t>(want);
  }
  unsigned char digest[64];
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &n);
  return finish(sig, **key, digest, n);
}

}  // namespace corvane::tools
