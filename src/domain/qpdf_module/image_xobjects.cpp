// The image objects of a saved PDF rewritten with qpdf: each picture's dictionary set afresh
// from the entries that say how it is drawn, and the file saved with a cross-reference stream.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

namespace {

bool is_image(QPDFObjectHandle object) {
  if (!object.isStream()) return false;
  QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
  return subtype.isName() && subtype.getName() == "/Image";
}

// The drawing entries, and the decoding entries without which the data would read wrongly.
QPDFObjectHandle image_dictionary(QPDFObjectHandle old) {
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  for (const char* key : {"/Subtype", "/Width", "/Height", "/ColorSpace", "/BitsPerComponent", "/Filter", "/SMask",
                          "/DecodeParms", "/Decode", "/ImageMask", "/Mask", "/Intent", "/Interpolate"})
    if (old.hasKey(key)) dict.replaceKey(key, old.getKey(key));
  return dict;
}

}  // namespace

Result<std::string> rewrite_image_xobjects(std::string bytes) {
  return qpdf_answer([&]() -> Result<std::string> {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("book.pdf", bytes.data(), bytes.size());
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
      if (!is_image(object)) continue;
      object.replaceDict(image_dictionary(object.getDict()));
    }
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Object streams are what give qpdf's output its cross-reference stream.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  });
}

}  // namespace sorvel::domain::qpdf_module
