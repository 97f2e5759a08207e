// libFuzzer target for the EPUB importer: container, package document, content documents and
// pictures.
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/formats/epub_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto source = sorvel::fuzzing::input_file("manuscript.epub", data, size);
  (void)import_epub(source, sorvel::fuzzing::clean_stage(), nullptr);
  return 0;
}
