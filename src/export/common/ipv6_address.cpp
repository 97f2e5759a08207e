/*
 * Turns the text of an IPv6 address into one canonical spelling in two steps: it parses the text
 * into eight 16-bit pieces, then writes them back in hex. Different spellings of one address come
 * out equal: "0:0::1" and "::1" both give "[::1]".
 */
#include "src/export/common/ipv6_address.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "json/utf8/digit_values.hpp"

namespace sorvel::exporting {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The eight pieces of an IPv6 address (the text between the brackets), as the URL parser reads it.
std::optional<std::array<std::uint16_t, 8>> ipv6_pieces(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0, compress = -1;
  std::size_t at = 0;
  // Past the end this gives NUL, which matches none of the characters tested for, so looking ahead
  // needs no bounds check.
  const auto c = [&](std::size_t i = 0) { return at + i < input.size() ? input[at + i] : '\0'; };
  const auto done = [&] { return at >= input.size(); };
  if (c() == ':') {
    if (c(1) != ':') return std::nullopt;
    at += 2;
    // Holds the index just after the gap; the increment makes "::" stand for at least one zero
    // piece.
    compress = ++piece;
  }
  while (!done()) {
    if (piece == 8) return std::nullopt;
    if (c() == ':') {
      // With a second "::" the length of each gap would be ambiguous.
      if (compress != -1) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && !done() && json::hex_digit(c()) >= 0) {
      value = value * 16 + static_cast<unsigned>(json::hex_digit(c()));
      ++at;
      ++length;
    }
    if (c() == '.') {  // an IPv4 address in the last 32 bits
      // The IPv4 part fills two pieces, so at most six may come before it.
      if (length == 0 || piece > 6) return std::nullopt;
      // The digits just read as hex were the first decimal number, so they are read again.
      at -= length;
      int numbers_seen = 0;
      while (!done()) {
        int number = -1;
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= 4) return std::nullopt;
          ++at;
        }
        if (!is_digit(c())) return std::nullopt;
        while (is_digit(c())) {
          const int digit = c() - '0';
          // A zero followed by another digit is a leading zero, as in "01", and is refused.
          if (number == -1)
            number = digit;
          else if (number == 0)
            return std::nullopt;
          else
            number = number * 10 + digit;
          if (number > 255) return std::nullopt;
          ++at;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + number);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      if (done()) return std::nullopt;
    } else if (!done()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    // Moves the pieces after the gap to the end. "1::7f00:1" has compress 2 and piece 4, so
    // indexes 3 and 2 swap with 7 and 6, leaving zeros between.
    int swaps = piece - compress;
    for (int last = 7; last != 0 && swaps > 0; --last, --swaps)
      std::swap(address[last], address[compress + swaps - 1]);
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

// "[1::7f00:1]": the longest run of two or more zero pieces (the first of equals) compressed.
std::string serialized(const std::array<std::uint16_t, 8>& address) {
  // Starting at 1 leaves a single zero piece written out, and the strict comparison below keeps
  // the first of equal runs.
  int best = -1, best_length = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      // A piece before the run has already written its own colon, so only a run at the start needs
      // both.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    // The empty test makes a zero piece print one "0".
    for (unsigned v = address[i]; piece.empty() || v; v >>= 4) piece.insert(piece.begin(), kHex[v & 15]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

}  // namespace

std::optional<std::string> canonical_ipv6_host(std::string_view input) {
  auto address = ipv6_pieces(input);
  if (!address) return std::nullopt;
  return serialized(*address);
}

}  // namespace sorvel::exporting
