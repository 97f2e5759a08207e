// Records whose named writers other code relies on: once a holder's field description is given
// writers, every writer of the holder, text and value alike, writes that field through them. The
// named writers themselves write through type_ops_v<T>, which has none, so nothing loops.
#pragma once

#include <string>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::json {

struct NamedWriters {
  // Compact, or indented from the holder's level `depth`, appended to `out`.
  void (*text)(const void* in, std::string& out, bool pretty, int depth);
  Value (*value)(const void* in);
};

// Gives the field description `ops` of a record, an enumeration, a choice or a custom type (an
// object of its own, not type_ops_v<T>) its writers; meant for a namespace-scope constant beside
// the table whose field uses `ops`, so that it is in place before the program writes. Answers
// true.
bool write_through(const TypeOps& ops, const NamedWriters& writers);

// The writers given to `ops`, or null.
const NamedWriters* named_writers_of(const TypeOps& ops);

// The indented form of `in`, continuing the document `out` holds from its level `depth`.
void write_text_at(const TypeOps& type, const void* in, std::string& out, int depth);
template <class T>
void write_pretty_at(const T& in, std::string& out, int depth) {
  write_text_at(type_ops_v<T>, &in, out, depth);
}

// The named writers of `T`: `Compact(in, out)`, `Pretty(in, out, depth)` and `ValueOf(in)`.
template <class T, auto Compact, auto Pretty, auto ValueOf>
inline constexpr NamedWriters named_writers_v{
    [](const void* in, std::string& out, bool pretty, int depth) {
      const T& record = *static_cast<const T*>(in);
      if (pretty) {
        Pretty(record, out, depth);
      } else {
        Compact(record, out);
      }
    },
    [](const void* in) -> Value { return ValueOf(*static_cast<const T*>(in)); }};

}  // namespace sorvel::json

// The three named writers of a declared type, for its header: compact text appended to `out`,
// indented text continuing a document from its level `depth`, and the parsed value.
#define SORVEL_JSON_WRITERS(Type, Compact, Pretty, ValueOf) \
  void Compact(const Type& in, std::string& out);           \
  void Pretty(const Type& in, std::string& out, int depth); \
  ::sorvel::json::Value ValueOf(const Type& in)

// Defines them beside the type's table and makes every writer of the type, a holder's included,
// write it through them. They write by a copy of the type's description, which has no writers.
#define SORVEL_JSON_NAMED_WRITERS(Type, Compact, Pretty, ValueOf)                                       \
  namespace {                                                                                           \
  constexpr ::sorvel::json::TypeOps sorvel_json_written_##Type = ::sorvel::json::type_ops_v<Type>;      \
  }                                                                                                     \
  void Compact(const Type& in, std::string& out) {                                                      \
    ::sorvel::json::engine::write_text(sorvel_json_written_##Type, &in, out, false);                    \
  }                                                                                                     \
  void Pretty(const Type& in, std::string& out, int depth) {                                            \
    ::sorvel::json::write_text_at(sorvel_json_written_##Type, &in, out, depth);                         \
  }                                                                                                     \
  ::sorvel::json::Value ValueOf(const Type& in) {                                                       \
    return ::sorvel::json::engine::to_value(sorvel_json_written_##Type, &in);                           \
  }                                                                                                     \
  namespace {                                                                                           \
  [[maybe_unused]] const bool sorvel_json_writers_of_##Type = ::sorvel::json::write_through(            \
      ::sorvel::json::type_ops_v<Type>,                                                                 \
      ::sorvel::json::named_writers_v<Type, static_cast<void (*)(const Type&, std::string&)>(&Compact), \
                                      static_cast<void (*)(const Type&, std::string&, int)>(&Pretty),   \
                                      static_cast<::sorvel::json::Value (*)(const Type&)>(&ValueOf)>);  \
  }

// Makes a holder's own copy `Ops` of the type's description write through the named writers too;
// an expression, for a namespace-scope constant beside the holder's table.
#define SORVEL_JSON_WRITE_THROUGH(Ops, Type, Compact, Pretty, ValueOf)                                       \
  ::sorvel::json::write_through(                                                                             \
      Ops, ::sorvel::json::named_writers_v<Type, static_cast<void (*)(const Type&, std::string&)>(&Compact), \
                                           static_cast<void (*)(const Type&, std::string&, int)>(&Pretty),   \
                                           static_cast<::sorvel::json::Value (*)(const Type&)>(&ValueOf)>)
