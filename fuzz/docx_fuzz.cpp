// libFuzzer target for the DOCX importer: the whole package (ZIP directory, caps and name
// checks, XML parts, pictures) and, for inputs that are not ZIP packages, the body reader on the
// input taken as document.xml.
#include "fuzz/import_fuzz.hpp"
#include "src/import/docx_body_reader.hpp"
#include "src/import/docx_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto source = sorvel::fuzzing::input_file("manuscript.docx", data, size);
  (void)import_docx(source, sorvel::fuzzing::clean_stage(), ChapterSplit::Automatic, nullptr);
  if (size < 4 || data[0] != 'P') {
    TrackedChangeCounts counts;
    (void)read_docx_body(std::string_view(reinterpret_cast<const char*>(data), size), counts);
  }
  return 0;
}
