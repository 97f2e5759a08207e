// The image objects of a saved PDF rewritten with qpdf: each picture's dictionary set afresh
// from the entries that say how it is drawn, and the file saved with a cross-reference stream.
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <set>
#include <vector>

#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {

namespace {

bool is_xobject_of(QPDFObjectHandle object, const char* subtype) {
  if (!object.isStream()) return false;
  QPDFObjectHandle kind = object.getDict().getKey("/Subtype");
  return kind.isName() && kind.getName() == subtype;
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

// Finds the images the pages draw through their resources (a form's own resources included)
// and their masks, each rewritten once. Only what a page reaches is written out, so nothing
// else needs looking at: the whole object table is not walked.
class ImageRewrite {
 public:
  void resources(QPDFObjectHandle resources) {
    if (!resources.isDictionary() || !seen(resources)) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary() || !seen(xobjects)) return;
    for (const std::string& name : xobjects.getKeys()) xobject(xobjects.getKey(name));
  }

 private:
  void xobject(QPDFObjectHandle object) {
    if (!seen(object)) return;
    if (is_xobject_of(object, "/Form")) {
      resources(object.getDict().getKey("/Resources"));
    } else if (is_xobject_of(object, "/Image")) {
      QPDFObjectHandle dict = object.getDict();
      for (const char* mask : {"/SMask", "/Mask"})
        if (QPDFObjectHandle masking = dict.getKey(mask); is_xobject_of(masking, "/Image")) xobject(masking);
      object.replaceDict(image_dictionary(dict));
    }
  }

  // True the first time an indirect object is met (a direct one is always new).
  bool seen(QPDFObjectHandle object) { return !object.isIndirect() || visited_.insert(object.getObjGen()).second; }

  std::set<QPDFObjGen> visited_;
};

// qpdf's output appended straight to the answer's text.
class StringPipeline final : public Pipeline {
 public:
  explicit StringPipeline(std::string& out) : Pipeline("answer", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t length) override {
    out_.append(reinterpret_cast<const char*>(data), length);
  }
  void finish() override {}

 private:
  std::string& out_;
};

}  // namespace

Result<std::string> rewrite_image_xobjects(std::string bytes) {
  return qpdf_answer([&]() -> Result<std::string> {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("book.pdf", bytes.data(), bytes.size());
    ImageRewrite rewrite;
    // Every node of the page tree, for the resources a page inherits sit on the nodes above it.
    std::vector<QPDFObjectHandle> nodes{pdf.getRoot().getKey("/Pages")};
    std::set<QPDFObjGen> walked;
    while (!nodes.empty()) {
      QPDFObjectHandle node = nodes.back();
      nodes.pop_back();
      if (!node.isDictionary() || (node.isIndirect() && !walked.insert(node.getObjGen()).second)) continue;
      rewrite.resources(node.getKey("/Resources"));
      if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray())
        for (int i = kids.getArrayNItems() - 1; i >= 0; --i) nodes.push_back(kids.getArrayItem(i));
    }
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    StringPipeline pipeline(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    // Object streams are what give qpdf's output its cross-reference stream.
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    return out;
  });
}

}  // namespace sorvel::domain::qpdf_module
