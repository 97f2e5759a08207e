// libFuzzer target for the PDF reader that pdf_file_summary and pdf_proof use on files from
// anywhere: qpdf under our size and time budget. Any input must give facts or a refusal; a
// refusal must be a sentence, and facts must agree with themselves.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "src/domain/qpdf_module/qpdf_functions.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  sorvel::domain::PdfReadLimits limits;
  limits.budget = std::chrono::milliseconds(2000);
  auto facts = sorvel::domain::qpdf_module::read_pdf_facts(in, "fuzz.pdf", limits);
  if (!facts) {
    if (facts.error().empty()) {
      std::fprintf(stderr, "empty refusal\n");
      std::abort();
    }
    return 0;
  }
  if (facts->page_count == 0 || facts->pages.size() > facts->page_count) {
    std::fprintf(stderr, "page facts disagree: %u pages, %zu described\n", facts->page_count,
                 facts->pages.size());
    std::abort();
  }
  return 0;
}
