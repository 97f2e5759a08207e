// JSON text: parsing to a Value, the strict reader, the writers, and the text forms of stored
// files (the storage layer's write_json_file / read_json_file / parse_json_file use these).
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// One JSON value; only whitespace may follow. Repeated keys keep the last value; nesting budget
// 128 (127 open arrays/objects). Errors: "{message} at line L column C".
Result<Value> parse(std::string_view text);
// Whether `parse` accepts `text`, with the same error when it does not; nothing is built.
Result<void> check_parses(std::string_view text);

// The strict reader for portable files: refuses repeated keys ("Duplicate JSON object key at \"/a/0/k\". The
// portable operation was refused; repair a copy of the source.") and non-finite numbers ("JSON number must be
// finite"), each with its position.
Result<Value> read_strict_json(std::string_view text);

// Reading a stored file: the bytes must be UTF-8 first.
inline constexpr std::string_view kInvalidUtf8Stream = "stream did not contain valid UTF-8";
bool is_valid_utf8(std::string_view bytes);

// Writers. Pretty: two spaces, "{}"/"[]" when empty, no final newline. Compact: no whitespace.
std::string write_pretty(const Value& value);
std::string write_compact(const Value& value);
void write_pretty(const Value& value, std::string& out);
void write_compact(const Value& value, std::string& out);

// Pieces of the written form, for writers outside the record tables.
// Minimal escaping: `"`, `\` and bytes below 0x20 only.
void append_quoted(std::string& out, std::string_view text);
// Shortest round-trip digits; "2.0"; plain for decimal exponents -5..15, else "1e+16", "1.5e-7";
// null when not finite.
void append_f64(std::string& out, double v);
// The same at 32 bits, plain for decimal exponents -6..12.
void append_f32(std::string& out, float v);

// The descriptions used inside messages.
std::string describe_f64(double v);             // "1000.0", "1e20", "-0.0" (exponent without '+')
std::string describe_string(std::string_view);  // "string \"a\\tb\""
// For readers written by hand, so their refusals read like the engine's own:
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_value(const Value& v);
// "invalid type: <description of found>, expected <expected>".
std::string invalid_type_message(const Value& found, std::string_view expected);

}  // namespace sorvel::json
