// A field type whose parsed-value readings go through named readers of its own (kept intact,
// with the skipped keys reported, and, when given, handed over), while JSON text is read in place as `T`, or
// as the given type (a checked one), so that text errors keep their positions. Written as `T`.
#pragma once

#include <string_view>
#include <utility>

#include "json/record.hpp"

namespace sorvel::model {

template <class T, Result<T> (*Read)(const json::Value&),
          Result<T> (*Tracked)(const json::Value&, json::UnknownKeySink&),
          Result<T> (*Take)(json::Value&&) = nullptr>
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
