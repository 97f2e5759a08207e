// The outcome of a read as one string, so that a case table can name what it expects.
#pragma once

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::testrec {

// JSON text path: "ok: <compact form>" or the error text.
template <class T>
std::string text(std::string_view in) {
  auto r = json::read_text<T>(in);
  return r.ok() ? "ok: " + json::write_compact(r.value()) : r.error();
}

// Parsed-value path: the same, or "parse: <message>" when the text is not JSON.
template <class T>
std::string value(std::string_view in) {
  auto parsed = json::parse(in);
  if (!parsed.ok()) return "parse: " + parsed.error();
  auto r = json::read_value<T>(parsed.value());
  return r.ok() ? "ok: " + json::write_compact(r.value()) : r.error();
}

}  // namespace sorvel::testrec
