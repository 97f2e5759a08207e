// libFuzzer target for the bibliography readers: BibTeX, RIS and CSL-JSON text as pasted or
// imported, raw bytes included, through the format detection. Every input must give sources or
// an error text, and each source must write as JSON and read back unchanged.
#include <cstdint>
#include <string>

#include "fuzz/records/record_checks.hpp"
#include "json/text.hpp"
#include "model/apparatus/apparatus.hpp"
#include "src/domain/citations/reference_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  auto read = domain::references::detect_reference_format(in);
  if (!read.ok()) {
    if (read.error().empty()) fuzzing::fail("an empty error text", in.data(), "");
    return 0;
  }
  for (const model::Source& source : read->sources) {
    const std::string text = json::write_compact(source);
    auto back = json::read_text<model::Source>(text);
    if (!back.ok() || !(back.value() == source))
      fuzzing::fail("a source does not round-trip", text, back.ok() ? json::write_compact(back.value()) : back.error());
  }
  return 0;
}
