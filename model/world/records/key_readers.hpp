// The readers of one World key that read its value and then run the key's rule over the whole
// value: from JSON text where the reader stands (the rule's refusal placed where the value ends,
// as every error of JSON text names its place), from a parsed value handed over, borrowed, or
// borrowed with the skipped keys reported. A reading error comes back unchanged; a value that
// passes comes back as it was read.
#pragma once

#include <utility>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model::key_readers {

template <class T>
using Rule = Result<void> (*)(const T&);

template <class T>
Result<T> ruled(Result<T> read, Rule<T> rule) {
  if (!read || rule == nullptr) return read;
  if (auto ok = rule(read.value()); !ok) return std::move(ok).take_error();
  return read;
}

template <class T>
Result<T> from_text(const json::TypeOps& ops, Rule<T> rule, json::TextCursor& text) {
  T out{};
  if (auto r = json::engine::read_text_at(ops, &out, text); !r) return std::move(r).take_error();
  if (rule != nullptr) {
    if (auto ok = rule(out); !ok) return json::text_error_here(text, std::move(ok).take_error().message);
  }
  return out;
}

template <class T>
Result<T> taken(const json::TypeOps& ops, Rule<T> rule, json::Value&& value) {
  T out{};
  if (auto r = json::engine::take_value(ops, &out, value); !r) return std::move(r).take_error();
  return ruled<T>(std::move(out), rule);
}

template <class T>
Result<T> borrowed(const json::TypeOps& ops, Rule<T> rule, const json::Value& value,
                   json::UnknownKeySink* unknown_keys = nullptr) {
  T out{};
  json::ReadOptions options;
  options.unknown_keys = unknown_keys;
  if (auto r = json::engine::read_value(ops, &out, value, options); !r) return std::move(r).take_error();
  return ruled<T>(std::move(out), rule);
}

}  // namespace sorvel::model::key_readers
