// Byte ranges of an HTTP `Range` value against a file's size, by the rules of RFC 7233 with a few
// fixed choices: only the "bytes" unit, pieces kept in their order without merging.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sorvel::ambient_server {

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

enum class RangeOutcome { Ranges, Invalid, NoOverlap, NoRange };

struct RangeVerdict {
  RangeOutcome outcome = RangeOutcome::NoRange;
  std::vector<ByteRange> ranges;  // filled only for Ranges
};

RangeVerdict evaluate_byte_ranges(std::string_view value, std::uint64_t size);

}  // namespace sorvel::ambient_server
