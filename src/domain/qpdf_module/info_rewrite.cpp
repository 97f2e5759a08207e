// The document title and author of a saved PDF rewritten with qpdf.
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

Result<std::string> rewrite_title_author(std::string bytes, const std::optional<std::string>& title,
                                         const std::optional<std::string>& author) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("cover.pdf", bytes.data(), bytes.size());
    auto info = pdf.getTrailer().getKey("/Info");
    if (!info.isIndirect()) return make_error("The PDF has no document information to rewrite.");
    if (!info.isDictionary()) return make_error("The PDF's document information is not a dictionary.");
    if (title) info.replaceKey("/Title", QPDFObjectHandle::newString(*title));
    if (author) info.replaceKey("/Author", QPDFObjectHandle::newString(*author));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

}  // namespace sorvel::domain::qpdf_module
