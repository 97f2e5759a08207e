// The arguments of one call, parsed once on first use inside the command's own task.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "src/app/command_registry.hpp"

namespace sorvel::app {

struct Call::Parsed {
  bool bytes = false;                // the call carried a raw byte body
  std::optional<std::string> error;  // the JSON reader's message when the text does not parse
  // The argument whose value the reader stopped in (a book nested too deep, say), which the
  // refusal names whatever argument the handler asked for first.
  std::optional<std::string> error_key;
  json::Value value;  // the arguments; null when there were none
};

Call::Parsed parse_payload(const CommandRequest& request);

// A JSON string literal holding `text`.
std::string write_json_string(std::string_view text);

}  // namespace sorvel::app
