/*
 * Makes random identifiers and reads the spellings they may arrive in. A new identifier starts as
 * 16 random bytes, gets its fixed version and variant bits, and is written out as lower-case hex.
 * The check peels off an optional URN prefix or a pair of braces and then tests what is left,
 * while the canonical form runs that check first and rebuilds the text from its digits.
 */
#include "src/persistence/files/uuid.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sorvel::persistence {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void random_bytes(unsigned char* out, size_t size) {
  if (RAND_bytes(out, static_cast<int>(size)) == 1) return;
  // OpenSSL's generator failing is close to impossible; the kernel's source is the same entropy.
  size_t filled = 0;
  // A call may deliver fewer bytes than asked or be interrupted by a signal, so the loop asks for
  // the rest until the buffer is full. Any other error aborts, since a partly filled buffer must
  // never become an identifier.
  while (filled < size) {
    ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got > 0)
      filled += static_cast<size_t>(got);
    else if (got < 0 && errno != EINTR)
      std::abort();
  }
}

}  // namespace

std::string new_uuid_v4() {
  unsigned char bytes[16];
  random_bytes(bytes, sizeof bytes);
  // The high half of this byte is the version: 0xff becomes 0x4f, so the third group starts with
  // 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  // The top two bits are the variant, binary 10, so the fourth group starts with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xf]);
  }
  return text;
}

namespace {

// The prefix in any letter case, compared byte by byte (no locale).
bool has_urn_prefix(std::string_view text) {
  constexpr std::string_view prefix = "urn:uuid:";
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_uuid(std::string_view text) {
  // 45 is the 9-character prefix plus the 36-character hyphenated form, so a prefix before bare
  // digits or braces is refused.
  if (text.size() == 45 && has_urn_prefix(text)) text.remove_prefix(9);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() == 32) {
    for (char c : text)
      if (!is_hex(c)) return false;
    return true;
  }
  if (text.size() != 36) return false;
  for (size_t i = 0; i < 36; ++i) {
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

std::optional<std::string> canonical_uuid(std::string_view text) {
  if (!is_uuid(text)) return std::nullopt;
  std::string_view rest = text;
  // The prefix has to go before digits are collected: the d in "uuid" is itself a hex digit and
  // would make 33 of them.
  if (has_urn_prefix(rest)) rest.remove_prefix(9);
  std::string digits;
  for (char c : rest)
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (digits.size() != 32) return std::nullopt;
  return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
         digits.substr(16, 4) + "-" + digits.substr(20);
}

}  // namespace sorvel::persistence
