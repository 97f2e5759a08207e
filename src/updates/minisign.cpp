/*
 * Parses minisign public keys and signatures and verifies a message against them with libsodium.
 * Both parsers accept the file's text, either plain or wrapped once more in base64, and the key
 * parser also takes a bare key line. The decoded bytes are cut at fixed offsets into a struct.
 * verify_minisign takes both structs and checks the key identifier, then the message, then the
 * trusted comment.
 */
#include "src/updates/minisign.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace sorvel::updates {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space is part of the prefix. What follows it is the signed comment, so cutting one
// character more or less would make the global signature fail.
constexpr std::string_view kTrusted = "trusted comment: ";

bool ensure_sodium() {
  // sodium_init answers 1 when it has already run, so only a negative value is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // Room for the whole groups and 3 spare bytes: the 56 characters of a 42-byte key give 56 / 4 *
  // 3 + 3 = 45. The vector is cut to the real length afterwards.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder may stop early without failing, so the text is accepted only
  // if all of it was consumed.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines are views into text, whose buffer must outlive them. A final line break adds no empty
// line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

Error bad_key() { return make_error("The update public key is not a valid minisign public key."); }
Error bad_signature() { return make_error("The update signature is not a valid minisign signature."); }

Result<MinisignPublicKey> key_from_line(std::string_view line) {
  const auto bytes = decode_base64(line);
  // The 42 bytes are 2 algorithm letters, 8 of key identifier and 32 of Ed25519 key.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return bad_key();
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

Result<MinisignPublicKey> key_from_file_text(std::string_view text) {
  for (std::string_view line : split_lines(text)) {
    line = trim(line);
    if (line.empty() || starts_with(line, kUntrusted)) continue;
    // The first line that is neither blank nor a comment decides; later lines are not read.
    return key_from_line(line);
  }
  return bad_key();
}

Result<MinisignSignature> signature_from_file_text(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(text);
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    return bad_signature();
  const auto sig = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // 74 bytes are 2 algorithm letters, 8 of key identifier and 64 of signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return bad_signature();
  MinisignSignature out;
  if ((*sig)[0] != 'E') return bad_signature();
  // "ED" marks a signature over a hash of the message, "Ed" one over the message itself.
  if ((*sig)[1] == 'D')
    out.prehashed = true;
  else if ((*sig)[1] != 'd')
    return bad_signature();
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  // Taken untrimmed, since these exact bytes are covered by the global signature.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

}  // namespace

std::string format_key_id(const std::array<std::uint8_t, 8>& key_id) {
  std::string out;
  char buf[3];
  // Written from the last byte to the first, as the identifier is little-endian: 01 02 followed by
  // six zero bytes gives 0000000000000201, shortened to 201.
  for (size_t i = key_id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", key_id[i]);
    out += buf;
  }
  // minisign prints the identifier as a number, without leading zeros.
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  text = trim(text);
  if (starts_with(text, kUntrusted)) return key_from_file_text(text);
  const auto bytes = decode_base64(text);
  if (!bytes) return bad_key();
  if (bytes->size() == 42) return key_from_line(text);
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!starts_with(trim(decoded), kUntrusted)) return bad_key();
  return key_from_file_text(decoded);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  text = trim(text);
  if (starts_with(text, kUntrusted)) return signature_from_file_text(text);
  const auto bytes = decode_base64(text);
  if (!bytes) return bad_signature();
  // Only a view into bytes; the parsed result copies what it keeps and can outlive them.
  const std::string_view decoded(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!starts_with(decoded, kUntrusted)) return bad_signature();
  return signature_from_file_text(decoded);
}

Result<std::string> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                    std::span<const std::uint8_t> message) {
  if (!ensure_sodium()) return make_error("The signature library could not be started.");
  // Without this test a different key would show up only as a signature mismatch.
  if (signature.key_id != key.key_id)
    return make_error("The update was signed with the key " + format_key_id(signature.key_id) +
                      ", not with the configured key " + format_key_id(key.key_id) + ".");
  int verified;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // This is unkeyed BLAKE2b with a 64-byte digest; another length or a key would make every
    // prehashed signature fail.
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                           key.key.data());
  }
  if (verified != 0) return make_error("The update signature does not match the downloaded package.");

  // The global signature covers the 64 signature bytes followed by the comment, which ties the
  // comment to this signature. The comment is returned only once this has been verified.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0)
    return make_error("The trusted comment of the update signature was not signed by the configured key.");
  return signature.trusted_comment;
}

}  // namespace sorvel::updates
