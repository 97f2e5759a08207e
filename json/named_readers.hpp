// Records whose named readers other code relies on: once a holder's field description is given
// readers, every reader of the holder from a parsed value reads that field through them, on the
// road each is for (the value handed over, the value left intact, the tracked read); the text
// road and the buffered-content rules stay the engine's. The named readers themselves read
// through type_ops_v<T>, which has none, so nothing loops.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/text.hpp"
#include "json/value.hpp"

namespace sorvel::json {

// One value of `type` read at `at`; the message of a failure carries its place in the text.
Result<void> read_text_at(const TypeOps& type, void* out, TextPosition& at);
template <class T>
Result<T> read_text_at(TextPosition& at) {
  T out{};
  if (auto r = read_text_at(type_ops_v<T>, &out, at); !r) return std::move(r).take_error();
  return out;
}

struct NamedReaders {
  // Each may be null: that road reads the field by its table.
  Result<void> (*owned)(Value& in, void* out);
  Result<void> (*borrowed)(const Value& in, void* out);
  Result<void> (*tracked)(const Value& in, void* out);
  Result<void> (*text)(TextPosition& at, void* out);
  // The tracked reading of a record's positional form, for the field at `next` of `elements`:
  // it takes its element from the array and moves `next` past it. Looked up on the field's own
  // description, an optional holder included (the holder's null is then the reader's to read).
  Result<void> (*tracked_element)(const Array& elements, std::size_t& next, void* out) = nullptr;
  // Buffered content (the body of a tagged value and everything in it), handed over. Looked up
  // on the field's own description, an optional holder included (its null is then the reader's).
  Result<void> (*content)(Value& in, void* out) = nullptr;
  // The same reading straight from JSON text inside a tagged body whose tag came first (the text
  // reader then keeps to the buffered-content rules): what `content` would read from the buffered
  // value, without buffering it. Where it is null, the value is buffered and handed to `content`.
  Result<void> (*content_text)(TextPosition& at, void* out) = nullptr;
};

// Gives the field description `ops` of a record, an enumeration, a choice or a custom type its
// readers; meant for a namespace-scope constant beside the table whose field uses `ops`. A second
// call for the same `ops` adds the roads the first left empty. Answers true.
bool read_through(const TypeOps& ops, const NamedReaders& readers);

// The readers given to `ops`, or null.
const NamedReaders* named_readers_of(const TypeOps& ops);
// The element reader of the tracked positional reading given to a field description `ops` of any
// kind, or null.
using TrackedElementReader = Result<void> (*)(const Array& elements, std::size_t& next, void* out);
TrackedElementReader tracked_element_reader_of(const TypeOps& ops);
// The buffered-content reader given to a field description `ops` (a holder's included), or null.
using ContentReader = Result<void> (*)(Value& in, void* out);
ContentReader content_reader_of(const TypeOps& ops);
// The readers of `ops` that hold a buffered-content entry (a holder's included), or null.
const NamedReaders* content_readers_of(const TypeOps& ops);

// The buffered-content entry of a reader that has other entries for the same value type
// (`read_section(std::move(v), json::buffered_content)`).
struct BufferedContent {};
inline constexpr BufferedContent buffered_content{};

namespace engine {
Result<void> take_variant_body(const TypeOps& type, void* out, Value& body);
}  // namespace engine

// One value of `type` read from buffered content handed over, under the buffered-content rules.
template <class T>
Result<T> take_content_as(const TypeOps& type, Value&& content) {
  Value held = std::move(content);
  T out{};
  if (auto r = engine::take_variant_body(type, &out, held); !r) return std::move(r).take_error();
  return out;
}
// The same for a value read from a parsed value or from JSON text by `type`.
template <class T>
Result<T> read_value_as(const TypeOps& type, const Value& in) {
  T out{};
  if (auto r = engine::read_value(type, &out, in, {}); !r) return std::move(r).take_error();
  return out;
}
// The same from a value handed over; the value is gone after the call.
template <class T>
Result<T> take_value_as(const TypeOps& type, Value&& in) {
  Value held = std::move(in);
  T out{};
  if (auto r = engine::take_value(type, &out, held); !r) return std::move(r).take_error();
  return out;
}
template <class T>
Result<T> read_text_as(const TypeOps& type, TextPosition& at) {
  T out{};
  if (auto r = read_text_at(type, &out, at); !r) return std::move(r).take_error();
  return out;
}

// `Read(Value&&)` or `Read(const Value&)`, answering Result<T>, as an entry of NamedReaders.
template <class T, auto Read>
Result<void> owned_reader(Value& in, void* out) {
  auto read = Read(std::move(in));
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}
template <class T, auto Read>
Result<void> borrowed_reader(const Value& in, void* out) {
  auto read = Read(in);
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}

// `Read(Value&&)` given a copy of a value it may only borrow.
template <class T, auto Read>
Result<void> copied_reader(const Value& in, void* out) {
  Value copy(in);
  return owned_reader<T, Read>(copy, out);
}

// `Read(const Array&, std::size_t& next)`, answering Result<T>, as NamedReaders::tracked_element.
template <class T, Result<T> (*Read)(const Array&, std::size_t&)>
Result<void> element_reader(const Array& elements, std::size_t& next, void* out) {
  auto read = Read(elements, next);
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}

template <class T, Result<T> (*Read)(TextPosition&)>
Result<void> text_reader(TextPosition& at, void* out) {
  auto read = Read(at);
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}

// The entries of a field read from a parsed value, handed over or kept intact, both by the
// named reader `Read(const Value&)`; the tracked and text roads stay the table's.
template <class T, Result<T> (*Read)(const Value&)>
inline constexpr NamedReaders value_readers_v{&owned_reader<T, Read>, &borrowed_reader<T, Read>, nullptr,
                                              nullptr};
// The entry of a field read from JSON text by the named reader `Text(TextPosition&)`; the roads
// of parsed values stay the table's.
template <class T, Result<T> (*Text)(TextPosition&)>
inline constexpr NamedReaders text_readers_v{nullptr, nullptr, nullptr, &text_reader<T, Text>};
// The same, with the JSON text reader `Text` at the text road.
template <class T, Result<T> (*Read)(const Value&), Result<T> (*Text)(TextPosition&)>
inline constexpr NamedReaders value_and_text_readers_v{&owned_reader<T, Read>, &borrowed_reader<T, Read>,
                                                       nullptr, &text_reader<T, Text>};

// `Read(Value&&)`, answering Result<T>, as the buffered-content entry.
template <class T, Result<T> (*Read)(Value&&)>
Result<void> content_reader(Value& in, void* out) {
  auto read = Read(std::move(in));
  if (!read) return std::move(read).take_error();
  *static_cast<T*>(out) = std::move(read).value();
  return {};
}
// The entry of a field read from buffered content by the named reader `Read(Value&&)`; the other
// roads stay the table's.
template <class T, Result<T> (*Read)(Value&&)>
inline constexpr NamedReaders content_readers_v{nullptr, nullptr, nullptr,
                                                nullptr, nullptr, &content_reader<T, Read>};
// The same, with `Text(TextPosition&)` reading it from the text of a tagged body.
template <class T, Result<T> (*Read)(Value&&), Result<T> (*Text)(TextPosition&)>
inline constexpr NamedReaders content_and_text_readers_v{
    nullptr, nullptr, nullptr, nullptr, nullptr, &content_reader<T, Read>, &text_reader<T, Text>};

// The record entry of `T` on the consumed road: an array by its positional reader
// `Read(Value&&)`, anything else by the record's table.
template <class T, auto Read>
Result<void> positional_entry(Value& in, void* out) {
  if (in.is_array()) return owned_reader<T, Read>(in, out);
  return engine::take_value(type_ops_v<T>, out, in);
}

// The keyed form of `T` read from a parsed object by its table; any other value is the record's
// wrong type, expecting `Expected` ("struct Review"). The body of a record's object visitor.
template <class T>
Result<T> read_object_form(const Value& object, std::string_view expected) {
  if (!object.is_object()) return make_error(invalid_type_message(object, expected));
  return read_value<T>(object);
}

// A record given as a parsed value: an object by its object visitor `FromObject`, anything else
// (the positional array, or a value of another kind) by the record's table.
template <class T, Result<T> (*FromObject)(const Value&)>
Result<T> object_or_positional(const Value& value) {
  if (value.is_object()) return FromObject(value);
  return read_value<T>(value);
}

}  // namespace sorvel::json

// The named readers of a declared type, for its header: from JSON text where the reader stands,
// from a parsed value, and from buffered content handed over.
#define SORVEL_JSON_TEXT_READER_DECL(Type, FromText) \
  ::sorvel::Result<Type> FromText(::sorvel::json::TextPosition& at)
#define SORVEL_JSON_VALUE_READER_DECL(Type, FromValue) \
  ::sorvel::Result<Type> FromValue(const ::sorvel::json::Value& value)
#define SORVEL_JSON_CONTENT_READER_DECL(Type, FromContent)                 \
  ::sorvel::Result<Type> FromContent(::sorvel::json::Value&& content); \
  ::sorvel::Result<Type> FromContent(::sorvel::json::TextPosition& at)

// Each defines its reader beside the type's table and makes every field described by `Ops` (the
// type's own description, type_ops_v<Type>, or a holder's copy of it) read through it on its
// road. The reader reads by a copy of the type's description, which has no readers, so nothing
// loops. The twin of SORVEL_JSON_NAMED_WRITERS.
#define SORVEL_JSON_NAMED_TEXT_READER(Ops, Type, FromText)                                                \
  namespace {                                                                                             \
  constexpr ::sorvel::json::TypeOps sorvel_json_text_read_##FromText = ::sorvel::json::type_ops_v<Type>;  \
  }                                                                                                       \
  ::sorvel::Result<Type> FromText(::sorvel::json::TextPosition& at) {                                     \
    return ::sorvel::json::read_text_as<Type>(sorvel_json_text_read_##FromText, at);                      \
  }                                                                                                       \
  namespace {                                                                                             \
  [[maybe_unused]] const bool sorvel_json_text_reader_##FromText = ::sorvel::json::read_through(          \
      Ops, ::sorvel::json::text_readers_v<                                                                \
               Type, static_cast<::sorvel::Result<Type> (*)(::sorvel::json::TextPosition&)>(&FromText)>); \
  }

#define SORVEL_JSON_NAMED_VALUE_READER(Ops, Type, FromValue)                                               \
  namespace {                                                                                              \
  constexpr ::sorvel::json::TypeOps sorvel_json_value_read_##FromValue = ::sorvel::json::type_ops_v<Type>; \
  }                                                                                                        \
  ::sorvel::Result<Type> FromValue(const ::sorvel::json::Value& value) {                                   \
    return ::sorvel::json::read_value_as<Type>(sorvel_json_value_read_##FromValue, value);                 \
  }                                                                                                        \
  namespace {                                                                                              \
  [[maybe_unused]] const bool sorvel_json_value_reader_##FromValue = ::sorvel::json::read_through(         \
      Ops, ::sorvel::json::value_readers_v<                                                                \
               Type, static_cast<::sorvel::Result<Type> (*)(const ::sorvel::json::Value&)>(&FromValue)>);  \
  }

#define SORVEL_JSON_NAMED_CONTENT_READER(Ops, Type, FromContent)                                       \
  namespace {                                                                                          \
  constexpr ::sorvel::json::TypeOps sorvel_json_content_read_##FromContent =                           \
      ::sorvel::json::type_ops_v<Type>;                                                                \
  }                                                                                                    \
  ::sorvel::Result<Type> FromContent(::sorvel::json::Value&& content) {                                \
    return ::sorvel::json::take_content_as<Type>(sorvel_json_content_read_##FromContent,               \
                                                 std::move(content));                                  \
  }                                                                                                    \
  ::sorvel::Result<Type> FromContent(::sorvel::json::TextPosition& at) {                               \
    return ::sorvel::json::read_text_as<Type>(sorvel_json_content_read_##FromContent, at);             \
  }                                                                                                    \
  namespace {                                                                                          \
  [[maybe_unused]] const bool sorvel_json_content_reader_##FromContent = ::sorvel::json::read_through( \
      Ops, ::sorvel::json::content_and_text_readers_v<                                                 \
               Type, static_cast<::sorvel::Result<Type> (*)(::sorvel::json::Value &&)>(&FromContent),  \
               static_cast<::sorvel::Result<Type> (*)(::sorvel::json::TextPosition&)>(&FromContent)>); \
  }

// Both roads of parsed values and the text road, in one line.
#define SORVEL_JSON_NAMED_READERS(Ops, Type, FromValue, FromText) \
  SORVEL_JSON_NAMED_VALUE_READER(Ops, Type, FromValue)            \
  SORVEL_JSON_NAMED_TEXT_READER(Ops, Type, FromText)
