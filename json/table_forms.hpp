// The record table's own reading of one form of a record, for the named readers registered on
// that record. Each reads by a copy of the record's description, which carries no named readers:
// reading through the registered ones would come back here and loop.
#pragma once

#include <utility>

#include "json/record.hpp"
#include "json/record_entries.hpp"
#include "json/value.hpp"

namespace sorvel::json::table_forms {

template <class T>
constexpr TypeOps kTableOnly = type_ops_v<T>;

// The positional form from a parsed array; anything else is the record's wrong type.
template <class T>
Result<T> positional_form(const Value& elements) {
  if (!elements.is_array()) return make_error(invalid_type_message(elements, record_expectation<T>()));
  return read_value_as<T>(kTableOnly<T>, elements);
}

// The keyed form from a parsed object; anything else is the record's wrong type.
template <class T>
Result<T> keyed_form(const Value& object) {
  if (!object.is_object()) return make_error(invalid_type_message(object, record_expectation<T>()));
  return read_value_as<T>(kTableOnly<T>, object);
}

// A value handed over, read by the table: an object by its keys, an array by position.
template <class T>
Result<T> taken_table_form(Value&& value) {
  return take_value_as<T>(kTableOnly<T>, std::move(value));
}

// The keyed form of a value handed over.
template <class T>
Result<T> taken_keyed_form(Value&& object) {
  Value held = std::move(object);
  if (!held.is_object()) return make_error(invalid_type_message(held, record_expectation<T>()));
  return taken_table_form<T>(std::move(held));
}

}  // namespace sorvel::json::table_forms
