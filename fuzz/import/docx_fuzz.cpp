// libFuzzer target for the DOCX importer: the whole package (ZIP directory, caps and name
// checks, XML parts, pictures) and, for inputs that are not ZIP packages, the body reader on the
// input taken as document.xml, and the style sheet and numbering readers and the style rewrite on
// the input taken as styles.xml, numbering.xml and the part to rewrite.
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/docx_importer/docx_body_reader.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/docx_importer/docx_styles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto source = sorvel::fuzzing::input_file("manuscript.docx", data, size);
  (void)import_docx(source, sorvel::fuzzing::clean_stage(), ChapterSplit::Automatic, nullptr);
  if (size < 4 || data[0] != 'P') {
    TrackedChangeCounts counts;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)read_docx_body(text, counts);
    (void)read_docx_numbering(text);
    if (auto sheet = read_docx_styles(text)) (void)inline_style_properties(*sheet, text);
  }
  return 0;
}
