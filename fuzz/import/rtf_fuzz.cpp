// libFuzzer target for the RTF manuscript reader: groups, control words, escapes and pictures.
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/formats/rtf_manuscript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto source = sorvel::fuzzing::input_file("manuscript.rtf", data, size);
  (void)read_rtf_manuscript(source, sorvel::fuzzing::clean_stage(), nullptr);
  return 0;
}
