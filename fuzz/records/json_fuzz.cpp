// libFuzzer target for the JSON core: the text parser, the strict reader and the record engine,
// on test records shaped like the stored ones (see record_checks.hpp for what is checked).
// A parsed value must also write back to text that parses to the same value.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/records/record_checks.hpp"
#include "json/text.hpp"
#include "tests/json/test_records.hpp"

namespace {

using namespace sorvel;
using namespace sorvel::testrec;
using fuzzing::check_record;
using fuzzing::fail;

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
  auto strict = json::read_strict_json(in);
  if (strict.ok() && !parsed.ok()) fail("strict reader accepts what the reader refuses", in.data(), "");
  check_record<std::vector<Section>>(in, parsed);
  check_record<Section>(in, parsed);
  check_record<Book>(in, parsed);
  check_record<ChapterDesign>(in, parsed);
  check_record<ReviewFactValue>(in, parsed);
  check_record<WorldEntity>(in, parsed);
  check_record<Numbers>(in, parsed);
  check_record<Geometry>(in, parsed);
  check_record<Typography>(in, parsed);
  check_record<std::vector<WikiPageBlock>>(in, parsed);
  return 0;
}
