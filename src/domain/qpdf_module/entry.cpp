// The module's one exported symbol; everything else in it stays hidden.
#include "src/domain/qpdf_module/qpdf_functions.hpp"

extern "C" __attribute__((visibility("default"))) const sorvel::domain::QpdfFunctions* sorvel_qpdf_functions() {
  namespace m = sorvel::domain::qpdf_module;
  static const sorvel::domain::QpdfFunctions table{&m::read_pdf_facts, &m::read_pdf_page_count,
                                                   &m::fold_duplicate_images, &m::rewrite_title_author,
                                                   &m::passage_pages};
  return &table;
}
