// Variants of a tagged choice whose body (the value without its tag) is read by a reader of its
// own: once one is given, every reading of the choice hands the body to it, from JSON text, from
// a parsed value and from buffered content alike. The tracked reading and a reading that refuses
// repeated keys keep to the record's table.
#pragma once

#include <utility>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// The body handed over: an object of the entries other than the tag, in their order, or an
// array of the elements after the tag.
using VariantBodyReader = Result<void> (*)(Value&& body, void* out);

// Gives `record`, a variant of a tagged choice, its body reader; meant for a namespace-scope
// constant beside the record's table. Answers true.
bool read_variant_bodies_by(const RecordInfo& record, VariantBodyReader read);

// The body reader given to `record`, or null.
VariantBodyReader variant_body_reader_of(const RecordInfo& record);

namespace engine {
Result<void> take_variant_body(const TypeOps& type, void* out, Value& body);
}  // namespace engine

// The body read by the record's table under the buffered-content rules, its texts and values
// moved out of `body`: the reading a body reader builds on.
template <class T>
Result<T> take_variant_body(Value&& body) {
  Value held = std::move(body);
  T out{};
  if (Result<void> r = engine::take_variant_body(type_ops_v<T>, &out, held); !r) return std::move(r).take_error();
  return out;
}

// `Read(Value&&)`, answering Result<T>, as a body reader.
template <class T, Result<T> (*Read)(Value&&)>
Result<void> variant_body_reader(Value&& body, void* out) {
  auto read = Read(std::move(body));
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}

}  // namespace sorvel::json

// Defines the body reader `FromBody(Value&&)` of the variant `Type` beside its table, reading by
// the table under the buffered-content rules, and gives it to the variant.
#define SORVEL_JSON_NAMED_BODY_READER(Type, FromBody)                                                      \
  ::sorvel::Result<Type> FromBody(::sorvel::json::Value&& body) {                                          \
    return ::sorvel::json::take_variant_body<Type>(std::move(body));                                       \
  }                                                                                                        \
  namespace {                                                                                              \
  [[maybe_unused]] const bool sorvel_json_body_reader_##FromBody = ::sorvel::json::read_variant_bodies_by( \
      sorvel_json_record_info_##Type, &::sorvel::json::variant_body_reader<Type, &FromBody>);              \
  }
