/*
 * Hands the bytes to qpdf for rewriting, and passes on the loading error when qpdf is not
 * available.
 */
#include "src/export/print/output/image_xobjects.hpp"

#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::print {

Result<std::string> write_pdf_image_xobjects(std::string bytes) {
  auto qpdf = domain::qpdf_functions();
  if (!qpdf) return make_error(qpdf.error());
  return (*qpdf)->rewrite_image_xobjects(std::move(bytes));
}

}  // namespace sorvel::print
