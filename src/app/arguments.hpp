// Reading a call's arguments and writing its answer with the JSON core. Handlers include
// this header (see the usage note in src/app/command_registry.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "model/world/results/command_result_writer.hpp"
#include "src/app/command_registry.hpp"

namespace sorvel::app {

// The value under `key` in the arguments object; null when the key is missing or the
// arguments are not an object. A raw byte body or arguments that are not JSON reject
// the call naming `key`.
const json::Value* find_argument(Call& call, std::string_view key);

template <class T>
T Call::arg(std::string_view key) {
  const json::Value* value = find_argument(*this, key);
  if (value == nullptr)
    throw ArgumentError(invalid_args_text(key, command(), missing_key_message(command(), key)));
  Result<T> read = json::read_value<T>(*value);
  if (!read) throw ArgumentError(invalid_args_text(key, command(), read.error()));
  return std::move(read).value();
}

template <class T>
T Call::arg_refusing_repeated_keys(std::string_view key) {
  const json::Value* value = find_argument(*this, key);
  if (value == nullptr)
    throw ArgumentError(invalid_args_text(key, command(), missing_key_message(command(), key)));
  json::ReadOptions options;
  options.refuse_repeated_keys = true;
  Result<T> read = json::read_value<T>(*value, options);
  if (!read) throw ArgumentError(invalid_args_text(key, command(), read.error()));
  return std::move(read).value();
}

template <class T>
std::optional<T> Call::optional_arg(std::string_view key) {
  const json::Value* value = find_argument(*this, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  Result<T> read = json::read_value<T>(*value);
  if (!read) throw ArgumentError(invalid_args_text(key, command(), read.error()));
  return std::move(read).value();
}

template <class T>
std::optional<T> Call::optional_arg_refusing_repeated_keys(std::string_view key) {
  const json::Value* value = find_argument(*this, key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  json::ReadOptions options;
  options.refuse_repeated_keys = true;
  Result<T> read = json::read_value<T>(*value, options);
  if (!read) throw ArgumentError(invalid_args_text(key, command(), read.error()));
  return std::move(read).value();
}

// The argument under `key` read by a reader of its own (a record's named reader); a missing key
// or a refusal rejects the call before anything is read or written.
template <class T>
T arg_read_by(Call& call, std::string_view key, Result<T> (*read)(const json::Value&)) {
  const json::Value* value = find_argument(call, key);
  if (value == nullptr)
    throw ArgumentError(invalid_args_text(key, call.command(), missing_key_message(call.command(), key)));
  auto record = read(*value);
  if (!record) throw ArgumentError(invalid_args_text(key, call.command(), record.error()));
  return std::move(record).value();
}

// Answers written as compact JSON.
inline Answer json_answer(const json::Value& value) { return json::write_compact(value); }
template <class T>
Answer record_answer(T record) {
  return model::to_json_value_boxed(std::move(record));
}

// Emits an event with a JSON payload through the application's event sink.
inline Result<void> emit_event(AppContext& app, std::string_view name, const json::Value& payload) {
  return app.emit(name, json::write_compact(payload));
}

}  // namespace sorvel::app
