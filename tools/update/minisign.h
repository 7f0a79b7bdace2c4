// Ed25519 signatures in the minisign format.
//
// Public key: base64 of "Ed" + 8-byte key id + 32-byte Ed25519 key (the second
// line of a minisign .pub file, or that line alone).
// Signature: four lines — "untrusted comment: ...", base64 of algorithm ("Ed":
// the data itself is signed; "ED": its BLAKE2b-512 digest is) + key id + 64
// signature bytes, "trusted comment: <text>", and base64 of the Ed25519
// signature over the 64 signature bytes followed by <text>.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace corvane::tools {

struct PublicKey {
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 64> sig{};
  std::string trustedComment;
  std::array<unsigned char, 64> globalSig{};
};

std::optional<std::string> base64Decode(std::string_view text);
// Key id as the 16 upper-case hexadecimal digits minisign shows.
std::string keyIdText(const std::array<unsigned char, 8>& id);

Result<PublicKey> parsePublicKey(std::string_view text);
// Keys separated by ';', ',' or white space.
Result<std::vector<PublicKey>> parsePublicKeys(std::string_view text);
Result<Signature> parseSignature(std::string_view text);

// Verifies `sig` over bytes [0, length) of `path` with the trusted key whose
// id it names. Errors say why (unknown key, bad signature, unreadable file).
Result<void> verifyFile(const Signature& sig, const std::string& path, std::uint64_t length,
                        const std::vector<PublicKey>& trusted);
// The same over bytes in memory.
Result<void> verifyData(const Signature& sig, std::string_view data,
                        const std::vector<PublicKey>& trusted);

}  // namespace corvane::tools
