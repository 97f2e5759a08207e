// The pretty text of a stored document, refused when it holds a number JSON cannot hold.
#pragma once

#include <cstdint>
#include <string>

#include "json/record.hpp"

namespace sorvel::json {

namespace engine {
// How many numbers that are not finite this thread has written (each as null).
std::uint64_t non_finite_numbers_written();
}  // namespace engine

inline constexpr const char* kNonFiniteNumber = "a number that is not finite cannot be written as JSON";

// write_pretty appended to `out`, refused when a number in it is NaN or infinite: the text
// would carry null where the record has a number.
template <class T>
Result<void> write_pretty_stored(const T& in, std::string& out) {
  const std::uint64_t before = engine::non_finite_numbers_written();
  write_pretty(in, out);
  if (engine::non_finite_numbers_written() != before) return make_error(kNonFiniteNumber);
  return {};
}

// `write` (a writer of pretty text into a buffer of the caller's) run under the same refusal.
template <class Write>
Result<void> write_stored_with(Write&& write) {
  const std::uint64_t before = engine::non_finite_numbers_written();
  write();
  if (engine::non_finite_numbers_written() != before) return make_error(kNonFiniteNumber);
  return {};
}

template <class T>
Result<std::string> write_pretty_stored(const T& in) {
  std::string out;
  out.reserve(kFirstTextRoom);
  if (auto written = write_pretty_stored(in, out); !written) return std::move(written).take_error();
  return out;
}

}  // namespace sorvel::json
