/*
 * Turns a Range value into start and length pairs that lie within the file. evaluate_byte_ranges
 * splits the value at commas, and evaluate_piece judges each piece: one invalid piece spoils the
 * whole value, while a piece beyond the file is only noted.
 */
#include "src/ambient_server/byte_ranges.hpp"

#include <optional>

namespace sorvel::ambient_server {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only, fitting in 64 bits.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying: 1844674407370955161 may take a further digit 5, giving the largest
    // 64-bit value, but not a 6.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

enum class Piece { Range, Invalid, NoOverlap };

Piece evaluate_piece(std::string_view piece, std::uint64_t size, ByteRange& range) {
  const auto dash = piece.find('-');
  if (dash == std::string_view::npos) return Piece::Invalid;
  const std::string_view first = trim(piece.substr(0, dash));
  const std::string_view last = trim(piece.substr(dash + 1));
  if (first.empty()) {
    if (last.empty() || last.front() == '-') return Piece::Invalid;
    const auto suffix = decimal(last);
    if (!suffix) return Piece::Invalid;
    if (*suffix == 0) return Piece::NoOverlap;
    // A suffix longer than the file means all of it: "-500" of 200 bytes gives start 0, length
    // 200.
    range.length = std::min(*suffix, size);
    range.start = size - range.length;
    return Piece::Range;
  }
  const auto start = decimal(first);
  if (!start) return Piece::Invalid;
  // Decided before the end is parsed, so with 500 bytes "900-x" counts as no overlap, not as
  // invalid.
  if (*start >= size) return Piece::NoOverlap;
  range.start = *start;
  if (last.empty()) {
    range.length = size - *start;
    return Piece::Range;
  }
  auto end = decimal(last);
  if (!end || *end < *start) return Piece::Invalid;
  // Both ends are inclusive: "100-999" of 500 bytes becomes 100 to 499, length 400.
  if (*end >= size) end = size - 1;
  range.length = *end - *start + 1;
  return Piece::Range;
}

}  // namespace

RangeVerdict evaluate_byte_ranges(std::string_view value, std::uint64_t size) {
  RangeVerdict verdict;
  if (value.empty()) return verdict;
  constexpr std::string_view kUnit = "bytes=";
  if (!value.starts_with(kUnit)) return {RangeOutcome::Invalid, {}};
  std::string_view rest = value.substr(kUnit.size());
  bool missed = false;
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    if (!piece.empty()) {
      ByteRange range;
      switch (evaluate_piece(piece, size, range)) {
        case Piece::Invalid:
          return {RangeOutcome::Invalid, {}};
        case Piece::NoOverlap:
          missed = true;
          break;
        case Piece::Range:
          verdict.ranges.push_back(range);
          break;
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // One usable range outweighs missed ones. Empty pieces are skipped, so "bytes=," ends as
  // NoRange.
  if (!verdict.ranges.empty())
    verdict.outcome = RangeOutcome::Ranges;
  else
    verdict.outcome = missed ? RangeOutcome::NoOverlap : RangeOutcome::NoRange;
  return verdict;
}

}  // namespace sorvel::ambient_server
