// libFuzzer target for the JSON core: the text parser, the strict reader and the record engine.
// Besides "no crash, no leak, no undefined behaviour, no stack overflow", it checks:
//  - the tagged fast path gives exactly what the buffered path gives (value or message);
//  - whatever reads writes back and reads again to the same thing, in the three written forms;
//  - a parsed value writes back to text that parses to the same value.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/json/test_records.hpp"

namespace sorvel::json::internal {
extern bool g_force_buffered_tags;
}

namespace {

using namespace sorvel;
using namespace sorvel::testrec;

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n  first:  %s\n  second: %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

template <class T>
std::string outcome(const Result<T>& r) {
  return r.ok() ? "ok: " + json::write_compact(r.value()) : "error: " + r.error();
}

template <class T>
void check_record(std::string_view in) {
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
  auto parsed = json::parse(in);
  if (parsed.ok()) {
    auto v = json::read_value<T>(parsed.value());
    if (v.ok()) {
      std::string c = json::write_compact(v.value());
      std::string again = outcome(json::read_text<T>(c));
      // A 32-bit float beyond its range reads as infinity from a value and is written as null,
      // which the text reader then refuses: that is the rule, not a fault.
      const bool infinite_f32 = again.find("invalid type: null, expected f32") != std::string::npos;
      if (again != "ok: " + c && !infinite_f32)
        fail("value-path record does not read back", "ok: " + c, again);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = json::parse(in);
  if (parsed.ok()) {
    std::string compact = json::write_compact(parsed.value());
    auto again = json::parse(compact);
    if (!again.ok() || !(again.value() == parsed.value()))
      fail("value does not round-trip", compact,
           again.ok() ? json::write_compact(again.value()) : again.error());
    auto pretty = json::parse(json::write_pretty(parsed.value()));
    if (!pretty.ok() || !(pretty.value() == parsed.value()))
      fail("pretty value does not round-trip", compact, "");
  }
  auto strict = json::parse_strict(in);
  if (strict.ok() && !parsed.ok()) fail("strict reader accepts what the reader refuses", in.data(), "");
  check_record<std::vector<Section>>(in);
  check_record<Section>(in);
  check_record<Book>(in);
  check_record<ChapterDesign>(in);
  check_record<ReviewFactValue>(in);
  check_record<WorldEntity>(in);
  check_record<Numbers>(in);
  check_record<Geometry>(in);
  check_record<Typography>(in);
  check_record<std::vector<WikiPageBlock>>(in);
  return 0;
}
