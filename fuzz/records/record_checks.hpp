// The properties every fuzz target checks of a declared type, beside "no crash, no leak, no
// undefined behaviour, no stack overflow":
//  - the tagged fast path gives exactly what the buffered path gives (value or message);
//  - whatever reads writes back and reads again to the same thing, in the three written forms;
//  - whatever reads from a parsed value writes text that reads back to the same thing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::json::internal {
extern bool g_force_buffered_tags;
}

namespace sorvel::fuzzing {

[[noreturn]] inline void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Whether the text repeats a key of some object (the strict reader refuses it for that).
inline bool repeats_a_key(std::string_view text) {
  auto strict = json::read_strict_json(text);
  return !strict && strict.error().starts_with("Duplicate JSON object key");
}

template <class T>
std::string outcome(const Result<T>& r) {
  return r.ok() ? "ok: " + json::write_compact(r.value()) : "error: " + r.error();
}

template <class T>
void check_record(std::string_view in, const Result<json::Value>& parsed) {
  json::internal::g_force_buffered_tags = false;
  auto fast = json::read_text<T>(in);
  json::internal::g_force_buffered_tags = true;
  auto slow = json::read_text<T>(in);
  json::internal::g_force_buffered_tags = false;
  std::string a = outcome(fast), b = outcome(slow);
  if (a != b) fail("fast and buffered paths differ", a, b);
  if (fast.ok()) {
    std::string compact = json::write_compact(fast.value());
    std::string again = outcome(json::read_text<T>(compact));
    if (again != a) fail("compact form does not read back", a, again);
    std::string pretty = outcome(json::read_text<T>(json::write_pretty(fast.value())));
    if (pretty != a) fail("pretty form does not read back", a, pretty);
    std::string from_value = outcome(json::read_value<T>(json::to_value(fast.value())));
    if (from_value != a) fail("value form does not read back", a, from_value);
  }
  if (parsed.ok()) {
    auto v = json::read_value<T>(parsed.value());
    if (v.ok()) {
      std::string c = json::write_compact(v.value());
      auto reread = json::read_text<T>(c);
      std::string again = outcome(reread);
      if (again != "ok: " + c) {
        // An optional 32-bit float past its range reads from a value as an infinity, written as
        // null, which reads back as none and may then be left out: one more round must settle.
        if (!reread.ok() || c.find("null") == std::string::npos)
          fail("value-path record does not read back", "ok: " + c, again);
        std::string settled = json::write_compact(reread.value());
        std::string once_more = outcome(json::read_text<T>(settled));
        if (once_more != "ok: " + settled)
          fail("value-path record does not settle", "ok: " + settled, once_more);
      }
    }
  }
}

}  // namespace sorvel::fuzzing
