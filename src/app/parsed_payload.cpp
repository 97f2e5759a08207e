#include "src/app/parsed_payload.hpp"

#include <cstdio>

#include "json/text.hpp"
#include "src/app/arguments.hpp"

namespace sorvel::app {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The byte the reader's "… at line L column C" points at (C bytes into line L).
std::optional<std::size_t> error_offset(std::string_view text, std::string_view message) {
  const auto at = message.rfind(" at line ");
  if (at == std::string_view::npos) return std::nullopt;
  unsigned long line = 0, column = 0;
  if (std::sscanf(std::string(message.substr(at)).c_str(), " at line %lu column %lu", &line, &column) != 2)
    return std::nullopt;
  std::size_t start = 0;
  for (unsigned long n = 1; n < line; ++n) {
    start = text.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  return start + column;
}

// Just past the string that opens at `i`, or the end of the text.
std::size_t past_string(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return text.size();
}

// Just past the value that starts at `i`; nesting is counted, not recursed into.
std::size_t past_value(std::string_view text, std::size_t i) {
  if (i < text.size() && text[i] == '"') return past_string(text, i);
  std::size_t depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = past_string(text, i);
      continue;
    }
    if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (depth == 0 && (c == ',' || is_space(c))) {
      return i;
    }
    ++i;
  }
  return text.size();
}

// The key of the top-level member whose text holds `offset`, when that member's value is whole
// in the text: a text cut short is the payload's fault, not one argument's.
std::optional<std::string> key_holding(std::string_view text, std::size_t offset) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && is_space(text[i])) ++i;
  };
  skip();
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  ++i;
  while (true) {
    skip();
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    const std::size_t key_start = i;
    i = past_string(text, i);
    auto key = json::parse(text.substr(key_start, i - key_start));
    if (!key || !key->is_string()) return std::nullopt;
    skip();
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    ++i;
    skip();
    i = past_value(text, i);
    if (offset >= key_start && offset <= i) {
      if (i >= text.size()) return std::nullopt;
      return key->as_string();
    }
    skip();
    if (i >= text.size() || text[i] != ',') return std::nullopt;
    ++i;
  }
}

}  // namespace

Call::Parsed parse_payload(const CommandRequest& request) {
  Call::Parsed parsed;
  parsed.bytes = request.args_are_bytes;
  if (parsed.bytes || request.args_json.empty()) return parsed;
  auto value = json::parse(request.args_json);
  if (value) {
    parsed.value = std::move(value).value();
  } else {
    parsed.error = value.error();
    if (auto offset = error_offset(request.args_json, *parsed.error))
      parsed.error_key = key_holding(request.args_json, *offset);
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
  if (parsed.error)
    throw ArgumentError(
        invalid_args_text(parsed.error_key.value_or(std::string(key)), call.command(), *parsed.error));
  if (!parsed.value.is_object()) return nullptr;
  return parsed.value.as_object().find(key);
}

std::string write_json_string(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

}  // namespace sorvel::app
