/*
 * Parses a call's JSON text once and answers lookups by key from the kept result. Parsing never
 * refuses a call itself: it records bytes or an error, and the first lookup turns either into an
 * ArgumentError.
 */
#include "src/app/parsed_payload.hpp"

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/payload_fault.hpp"

namespace sorvel::app {

Call::Parsed parse_payload(const CommandRequest& request) {
  Call::Parsed parsed;
  parsed.bytes = request.args_are_bytes;
  // Both cases leave the value null; the bytes flag is what later tells a raw body from a call
  // without arguments.
  if (parsed.bytes || request.args_json.empty()) return parsed;
  auto value = json::parse(request.args_json);
  if (value) {
    parsed.value = std::move(value).value();
  } else {
    parsed.error = value.error();
  }
  return parsed;
}

const json::Value* find_argument(Call& call, std::string_view key) {
  auto& parsed = call.parsed();
  if (parsed.bytes) {
    throw ArgumentError(invalid_args_text(key, call.command(),
                                          "command " + std::string(call.command()) +
                                              " expected a JSON value for key " + std::string(key) +
                                              " but the call carried bytes"));
  }
  if (parsed.error) {
    // The argument whose value holds the fault is named, whichever the command asked for first.
    const auto holder = argument_holding_fault(call.request().args_json, *parsed.error);
    throw ArgumentError(
        invalid_args_text(holder ? std::string_view(*holder) : key, call.command(), *parsed.error));
  }
  // Null covers both arguments that are no object and a missing key, so callers must check before
  // dereferencing.
  if (!parsed.value.is_object()) return nullptr;
  return parsed.value.as_object().find(key);
}

std::string write_json_string(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

}  // namespace sorvel::app
