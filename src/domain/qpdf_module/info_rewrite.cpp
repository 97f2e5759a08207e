// The document title and author of a saved PDF rewritten with qpdf.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

Result<std::string> rewrite_title_author(std::string bytes, const std::optional<std::string>& title,
                                         const std::optional<std::string>& author) {
  return qpdf_answer([&]() -> Result<std::string> {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("cover.pdf", bytes.data(), bytes.size());
    auto info = pdf.getTrailer().getKey("/Info");
    if (!info.isIndirect()) return make_error("The PDF has no document information to rewrite.");
    if (!info.isDictionary()) return make_error("The PDF's document information is not a dictionary.");
    if (title) info.replaceKey("/Title", QPDFObjectHandle::newString(*title));
    if (author) info.replaceKey("/Author", QPDFObjectHandle::newString(*author));
    return written_pdf(pdf);
  });
}

}  // namespace sorvel::domain::qpdf_module
