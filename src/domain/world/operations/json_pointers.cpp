/*
 * Builds and reads JSON Pointer tokens; a child path is its parent plus an escaped token, so a
 * slash inside a key is never taken for a separator.
 */
#include "src/domain/world/operations/json_pointers.hpp"

#include <charconv>

namespace sorvel::domain {

std::string json_pointer_token(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string json_pointer_child(std::string_view parent, std::string_view token) {
  std::string out(parent);
  out += '/';
  out += json_pointer_token(token);
  return out;
}

std::optional<std::size_t> json_pointer_index(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::size_t value = 0;
  auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The end test refuses a partly numeric token: from_chars reads 12 from "12a" but stops before
  // the end.
  if (token.empty() || error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace sorvel::domain
