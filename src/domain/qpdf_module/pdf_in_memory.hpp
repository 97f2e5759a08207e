// What the module's rewrites share: the document qpdf holds written out as the bytes of a PDF
// file, and qpdf's complaint as the error of a rewrite it stops.
#pragma once

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <string>

#include "json/result.hpp"

namespace sorvel::domain::qpdf_module {

inline std::string written_pdf(QPDF& pdf) {
  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  writer.write();
  auto buffer = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The rewrite's answer, or the text of what it threw.
template <class Rewrite>
Result<std::string> qpdf_answer(const Rewrite& rewrite) {
  try {
    return rewrite();
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

}  // namespace sorvel::domain::qpdf_module
