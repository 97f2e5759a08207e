// libFuzzer target for the ODT importer: the whole package (styles, body, notes, tables,
// pictures).
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/formats/odt_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto source = sorvel::fuzzing::input_file("manuscript.odt", data, size);
  (void)import_odt(source, sorvel::fuzzing::clean_stage(), ChapterSplit::Automatic, nullptr);
  return 0;
}
