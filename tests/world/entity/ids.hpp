// Identities and stored names for the World entry tests.
#pragma once

#include <cstdio>
#include <string>

namespace sorvel::model::testing {

// The n-th of a run of distinct canonical UUIDs.
inline std::string uuid(unsigned n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "0f8fad5b-d9cb-469f-a165-%012u", n);
  return buf;
}

inline std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace sorvel::model::testing
