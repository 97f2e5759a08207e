/*
 * Thin forwarding layer: the stamping call picks the title, the setting call hands book, bytes and
 * title to the domain's fix-up, and its result, error included, returns unchanged.
 */
#include "src/export/print/driver/pdf_document_info.hpp"

#include "src/domain/print_checks/pdf_reading/pdf_title_fixup.hpp"
#include "src/export/common/branch_identity.hpp"

namespace sorvel::print {

std::string pdf_error_text(const pdfwriter::PdfError& error) { return error.display_text(); }

// Takes the bytes by value and moves them on, so a caller that moves its PDF in avoids copying it.
Result<std::string> set_pdf_document_info(std::string bytes, const model::Book& book, std::string_view title) {
  return domain::fix_pdf_title_author(book, std::move(bytes), title);
}

Result<std::string> stamp_pdf_document_info(const model::Book& book, std::string bytes) {
  return set_pdf_document_info(std::move(bytes), book, exporting::identity_document_title(book));
}

}  // namespace sorvel::print
