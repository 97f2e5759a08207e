// Variants of a tagged choice whose body (the value without its tag) is read by a reader of its
// own: once one is given, every reading of the choice hands the body to it, from JSON text, from
// a parsed value and from buffered content alike. The tracked reading and a reading that refuses
// repeated keys keep to the record's table. A body reader may also read from JSON text: where the
// tag comes first in an object (as our writers put it), the rest of the object then goes to it
// straight from the text instead of being buffered first.
#pragma once

#include <utility>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// The body handed over: an object of the entries other than the tag, in their order, or an
// array of the elements after the tag.
using VariantBodyReader = Result<void> (*)(Value&& body, void* out);
// The body read where the JSON text reader stands just after the tag, the first entry of an
// object: the other entries and the closing brace, under the buffered-content rules. Its message
// carries its place in the text.
using VariantBodyTextReader = Result<void> (*)(TextPosition& at, void* out);

// Gives `record`, a variant of a tagged choice, its body reader, and the reading of the same body
// from text when it has one; meant for a namespace-scope constant beside the record's table.
// Answers true.
bool read_variant_bodies_by(const RecordInfo& record, VariantBodyReader read,
                            VariantBodyTextReader text = nullptr);

// The body readers given to `record`, or null.
VariantBodyReader variant_body_reader_of(const RecordInfo& record);
VariantBodyTextReader variant_body_text_reader_of(const RecordInfo& record);

namespace engine {
Result<void> take_variant_body(const TypeOps& type, void* out, Value& body);
// The rest of a tagged object after its tag, read by the record `type`'s table; only where the
// engine hands a body reader the text.
Result<void> read_variant_body_text(const TypeOps& type, void* out, TextPosition& at);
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

// The same straight from JSON text, where the engine hands the body over after its tag.
template <class T>
Result<T> read_variant_body_text(TextPosition& at) {
  T out{};
  if (Result<void> r = engine::read_variant_body_text(type_ops_v<T>, &out, at); !r) return std::move(r).take_error();
  return out;
}

// `Read(TextPosition&)`, answering Result<T>, as the text form of a body reader.
template <class T, Result<T> (*Read)(TextPosition&)>
Result<void> variant_body_text_reader(TextPosition& at, void* out) {
  auto read = Read(at);
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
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
// the table under the buffered-content rules, and its text form `FromBody(TextPosition&)`
// reading the same body by the same table straight from the text; gives both to the variant.
#define SORVEL_JSON_NAMED_BODY_READER(Type, FromBody)                                                      \
  ::sorvel::Result<Type> FromBody(::sorvel::json::Value&& body) {                                          \
    return ::sorvel::json::take_variant_body<Type>(std::move(body));                                       \
  }                                                                                                        \
  ::sorvel::Result<Type> FromBody(::sorvel::json::TextPosition& at) {                                      \
    return ::sorvel::json::read_variant_body_text<Type>(at);                                               \
  }                                                                                                        \
  namespace {                                                                                              \
  [[maybe_unused]] const bool sorvel_json_body_reader_##FromBody = ::sorvel::json::read_variant_bodies_by( \
      sorvel_json_record_info_##Type,                                                                      \
      &::sorvel::json::variant_body_reader<                                                                \
          Type, static_cast<::sorvel::Result<Type> (*)(::sorvel::json::Value &&)>(&FromBody)>,             \
      &::sorvel::json::variant_body_text_reader<                                                           \
          Type, static_cast<::sorvel::Result<Type> (*)(::sorvel::json::TextPosition&)>(&FromBody)>);       \
  }
