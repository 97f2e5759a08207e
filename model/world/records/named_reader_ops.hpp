// A field type whose readings go through named readers of its own (kept intact, with the skipped
// keys reported, and, when given, handed over and from JSON text where the reader stands); without
// a text reader JSON text is read in place as `T`, or as the given type (a checked one). Text
// errors keep their positions either way. Written as `T`.
#pragma once

#include <string_view>
#include <utility>

#include "json/record.hpp"

namespace sorvel::model {

template <class T, Result<T> (*Read)(const json::Value&),
          Result<T> (*Tracked)(const json::Value&, json::UnknownKeySink&),
          Result<T> (*Take)(json::Value&&) = nullptr, Result<T> (*Text)(json::TextCursor&) = nullptr>
constexpr json::CustomInfo named_reader_info(std::string_view name,
                                             const json::TypeOps* text = &json::type_ops_v<T>) {
  json::CustomInfo info{name,
                        [](const json::Value& in, void* out) -> Result<void> {
                          auto read = Read(in);
                          if (!read) return std::move(read).take_error();
                          *static_cast<T*>(out) = std::move(read).value();
                          return {};
                        },
                        [](const void* in) { return json::to_value(*static_cast<const T*>(in)); }, text};
  info.read_reporting = [](const json::Value& in, void* out, json::UnknownKeySink& sink) -> Result<void> {
    auto read = Tracked(in, sink);
    if (!read) return std::move(read).take_error();
    *static_cast<T*>(out) = std::move(read).value();
    return {};
  };
  info.text_reads_as = text;
  if constexpr (Text != nullptr) {
    info.read_text = [](json::TextCursor& in, void* out) -> Result<void> {
      auto read = Text(in);
      if (!read) return std::move(read).take_error();
      *static_cast<T*>(out) = std::move(read).value();
      return {};
    };
  }
  if constexpr (Take != nullptr) {
    info.take = [](json::Value& in, void* out) -> Result<void> {
      auto read = Take(std::move(in));
      if (!read) return std::move(read).take_error();
      *static_cast<T*>(out) = std::move(read).value();
      return {};
    };
  }
  return info;
}

}  // namespace sorvel::model
