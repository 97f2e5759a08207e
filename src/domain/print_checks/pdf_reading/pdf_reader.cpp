/*
 * Hands the reading to the qpdf functions, and reports a failure to obtain them under the same
 * prefix as an unreadable file.
 */
#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"

#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain {

Result<PdfFacts> read_pdf_facts(std::string_view bytes, std::string_view name, const PdfReadLimits& limits) {
  auto qpdf = qpdf_functions();
  if (!qpdf) return make_error("The PDF could not be read: " + qpdf.error());
  return (*qpdf)->read_pdf_facts(bytes, name, limits);
}

}  // namespace sorvel::domain
