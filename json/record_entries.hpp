// The entries that hand a value to a record's readers: a record from a parsed value by its form,
// and a field that may be null, from JSON text or from a parsed value. They read through
// type_ops_v<T>, which has no named readers, so a field description given one of them as its
// reader does not loop.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "json/text.hpp"
#include "json/text_peek.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// "struct " and the record's name: what a reader of `T` names as expected.
template <class T>
std::string record_expectation() {
  return "struct " + std::string(static_cast<const RecordInfo*>(type_ops_v<T>.info)->name);
}

// A record from a parsed value: an array by its positional form, an object by its keys, anything
// else the record's wrong type. Taken over: texts move into the record.
template <class T>
Result<T> deserialize_record_value(Value&& value) {
  if (!value.is_array() && !value.is_object())
    return make_error(invalid_type_message(value, record_expectation<T>()));
  return take_value<T>(std::move(value));
}
// The same, the value left as it was.
template <class T>
Result<T> deserialize_record_value(const Value& value) {
  if (!value.is_array() && !value.is_object())
    return make_error(invalid_type_message(value, record_expectation<T>()));
  return read_value<T>(value);
}

// A record whose keyed and positional readers are named: an object to `Keyed`, an array to
// `Positional`, anything else the record's wrong type.
template <class T, Result<T> (*Keyed)(const Value&), Result<T> (*Positional)(const Value&)>
Result<T> deserialize_record_value_by(const Value& value) {
  if (value.is_object()) return Keyed(value);
  if (value.is_array()) return Positional(value);
  return make_error(invalid_type_message(value, record_expectation<T>()));
}

// A field that may be null, read from JSON text where it stands: null after blanks makes it
// absent (the literal read, and refused, as the text reader reads any null), anything else, the
// end of the text included, is `Read`'s.
template <class T, Result<T> (*Read)(TextPosition&)>
Result<std::optional<T>> read_optional_text(TextPosition& at) {
  if (peek_text_byte(at) == 'n') return read_text_at<std::optional<T>>(at);
  auto read = Read(at);
  if (!read) return std::move(read).take_error();
  return std::optional<T>(std::move(read).value());
}

// A list field that may be null, from a parsed value: null is absent, an array is read element
// by element with deserialize_record_value (the first failure is the field's), anything else is
// the wrong type, expecting "a sequence".
template <class T>
Result<std::optional<std::vector<T>>> read_optional_records_from_value(const Value& value) {
  if (value.is_null()) return std::optional<std::vector<T>>{};
  if (!value.is_array()) return make_error(invalid_type_message(value, "a sequence"));
  std::vector<T> records;
  records.reserve(value.as_array().size());
  for (const Value& element : value.as_array()) {
    auto record = deserialize_record_value<T>(element);
    if (!record) return std::move(record).take_error();
    records.push_back(std::move(record).value());
  }
  return std::optional<std::vector<T>>(std::move(records));
}

}  // namespace sorvel::json
