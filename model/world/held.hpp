// Records whose own key tables come with the World document family: until then each is held as
// the JSON value it is (an object or an array), and any other kind is refused as
// "invalid type: ..., expected struct <Name>", as its entry will refuse it.
#pragma once

#include "json/record.hpp"
#include "json/value.hpp"

// In the header, in the record's namespace.
#define SORVEL_WORLD_HELD(Type)                   \
  struct Type {                                   \
    ::sorvel::json::Value value;                  \
    bool operator==(const Type&) const = default; \
  };                                              \
  SORVEL_JSON_CUSTOM(Type)

// In the family's .cpp, same namespace. An empty record named like the held one gives the
// engine's own type error for anything but an object or an array.
#define SORVEL_WORLD_HELD_TABLE(Type)                                                                      \
  struct Type##Shape {};                                                                                   \
  SORVEL_JSON_RECORD(Type##Shape);                                                                         \
  SORVEL_JSON_EMPTY_RECORD_TABLE(Type##Shape, #Type, ::sorvel::json::RecordOptions{});                     \
  static ::sorvel::Result<void> sorvel_held_read_##Type(const ::sorvel::json::Value& in, Type& out) {      \
    if (!in.is_object() && !in.is_array()) {                                                               \
      auto refused = ::sorvel::json::read_value<Type##Shape>(in);                                          \
      return refused ? ::sorvel::Result<void>{} : ::sorvel::Result<void>{std::move(refused).take_error()}; \
    }                                                                                                      \
    out.value = in;                                                                                        \
    return {};                                                                                             \
  }                                                                                                        \
  static ::sorvel::json::Value sorvel_held_write_##Type(const Type& in) { return in.value; }               \
  SORVEL_JSON_CUSTOM_TABLE(Type, #Type, sorvel_held_read_##Type, sorvel_held_write_##Type)
