// Verification of minisign signatures (Ed25519 through libsodium).
//
// Both signature algorithms minisign writes are accepted: "Ed" signs the message
// itself, "ED" signs its BLAKE2b-512 digest (what current minisign writes by default).
// The trusted comment is only trusted after its global signature has been checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::updates {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the message
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads a public key given as the key line itself ("RW..."), as the text of a public
// key file (comment line, then key line), or as the Base64 text of such a file, which
// is the form the configuration carries.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// Reads a signature given as the text of a .minisig file or as its Base64 text (the
// form release manifests carry).
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Checks the signature of `message` and the global signature of the trusted comment.
// On success answers the trusted comment.
Result<std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                    std::span<const std::uint8_t> message);

// Key identifier as minisign prints it (16 upper-case hex digits, little-endian).
std::string format_key_id(const std::array<std::uint8_t, 8>& key_id);

}  // namespace sorvel::updates
