// libFuzzer target for the Markdown and plain-text importers: the same bytes as a .md file (with
// picture lines resolved beside it) and as a .txt file, in each chapter split.
#include "fuzz/import/import_fuzz.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/import/formats/text_importer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvel::importers;
  const auto markdown = sorvel::fuzzing::input_file("manuscript.md", data, size);
  const auto text = sorvel::fuzzing::input_file("manuscript.txt", data, size);
  const auto split = size > 0 ? static_cast<ChapterSplit>(data[0] % 4) : ChapterSplit::Automatic;
  (void)import_markdown(markdown, sorvel::fuzzing::clean_stage(), split, nullptr);
  (void)read_text_manuscript(text, split, nullptr);
  return 0;
}
