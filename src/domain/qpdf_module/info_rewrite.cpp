// The document title and author of a saved PDF rewritten with qpdf.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

namespace {

// The object's type as the error names it (of the object a reference leads to).
std::string type_name(QPDFObjectHandle object) {
  if (object.isNull()) return "Null";
  if (object.isBool()) return "Boolean";
  if (object.isInteger()) return "Integer";
  if (object.isReal()) return "Real";
  if (object.isName()) return "Name";
  if (object.isString()) return "String";
  if (object.isArray()) return "Array";
  if (object.isStream()) return "Stream";
  if (object.isDictionary()) return "Dictionary";
  return "Null";
}

}  // namespace

Result<std::string> rewrite_title_author(std::string bytes, const std::optional<std::string>& title,
                                         const std::optional<std::string>& author) {
  return qpdf_answer([&]() -> Result<std::string> {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("cover.pdf", bytes.data(), bytes.size());
    auto info = pdf.getTrailer().getKey("/Info");
    if (!info.isIndirect())
      return make_error("The PDF's /Info entry: expected Reference, found " + type_name(info) + ".");
    if (!info.isDictionary())
      return make_error("The PDF's /Info object: expected Dictionary, found " + type_name(info) + ".");
    if (title) info.replaceKey("/Title", QPDFObjectHandle::newString(*title));
    if (author) info.replaceKey("/Author", QPDFObjectHandle::newString(*author));
    return written_pdf(pdf);
  });
}

}  // namespace sorvel::domain::qpdf_module
