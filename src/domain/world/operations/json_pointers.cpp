#include "src/domain/world/operations/json_pointers.hpp"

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

}  // namespace sorvel::domain
