// Folding of duplicate pictures in a saved PDF, done with qpdf.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/Pl_String.hh>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "src/domain/qpdf_module/pdf_in_memory.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain::qpdf_module {
namespace {

// Text and bytes that are equal exactly when two image streams draw the same.
std::pair<std::string, std::string> image_signature(QPDFObjectHandle image) {
  QPDFObjectHandle dict = image.getDict();
  std::string text;
  for (const char* key : {"/Width", "/Height", "/ColorSpace", "/BitsPerComponent", "/Filter"}) {
    // A value given by reference counts as that reference, not as what it points at.
    if (dict.hasKey(key)) text += dict.getKey(key).unparse();
    text += "|";
  }
  if (dict.hasKey("/SMask")) {
    QPDFObjectHandle mask = dict.getKey("/SMask");
    text += "SMask|";
    if (mask.isStream()) {
      text += mask.getDict().unparseResolved();
      auto data = mask.getRawStreamData();
      text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else {
      text += mask.unparse();
    }
  }
  auto data = image.getRawStreamData();
  return {std::move(text), std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())};
}

// Points every reference to a removed copy at its kept image; stream data is left alone.
void rewrite_object_references(QPDF& pdf, QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFObjGen>& map) {
  auto replacement = [&](QPDFObjectHandle item) -> std::optional<QPDFObjectHandle> {
    if (!item.isIndirect()) return std::nullopt;
    auto found = map.find(item.getObjGen());
    if (found == map.end()) return std::nullopt;
    return pdf.getObjectByObjGen(found->second);
  };
  if (object.isStream()) {
    rewrite_object_references(pdf, object.getDict(), map);
  } else if (object.isArray()) {
    for (int i = 0; i < object.getArrayNItems(); ++i) {
      QPDFObjectHandle item = object.getArrayItem(i);
      if (auto kept = replacement(item)) object.setArrayItem(i, *kept);
      else if (!item.isIndirect()) rewrite_object_references(pdf, item, map);
    }
  } else if (object.isDictionary()) {
    for (const std::string& key : object.getKeys()) {
      QPDFObjectHandle item = object.getKey(key);
      if (auto kept = replacement(item)) object.replaceKey(key, *kept);
      else if (!item.isIndirect()) rewrite_object_references(pdf, item, map);
    }
  }
}

}  // namespace

std::string fold_duplicate_images(std::string bytes) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("book.pdf", bytes.data(), bytes.size());
    std::vector<QPDFObjectHandle> objects = pdf.getAllObjects();
    std::sort(objects.begin(), objects.end(), [](QPDFObjectHandle& a, QPDFObjectHandle& b) {
      return a.getObjGen() < b.getObjGen();
    });
    std::map<std::pair<std::string, std::string>, QPDFObjGen> kept;
    std::map<QPDFObjGen, QPDFObjGen> replaced;
    for (QPDFObjectHandle& object : objects) {
      if (!object.isStream()) continue;
      QPDFObjectHandle subtype = object.getDict().getKey("/Subtype");
      if (!subtype.isName() || subtype.getName() != "/Image") continue;
      auto [at, fresh] = kept.try_emplace(image_signature(object), object.getObjGen());
      if (!fresh) replaced.emplace(object.getObjGen(), at->second);
    }
    if (replaced.empty()) return bytes;
    for (QPDFObjectHandle& object : objects) {
      if (!replaced.count(object.getObjGen())) rewrite_object_references(pdf, object, replaced);
    }
    QPDFObjectHandle trailer = pdf.getTrailer();
    rewrite_object_references(pdf, trailer, replaced);
    for (const auto& [copy, _] : replaced) pdf.replaceObject(copy, QPDFObjectHandle::newNull());

    // The folded file is about as large as the one read: its buffer is reserved at that size.
    std::string folded;
    folded.reserve(bytes.size());
    Pl_String out("folded", nullptr, folded);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    writer.write();
    return folded;
  } catch (const std::exception&) {
    return bytes;
  }
}

}  // namespace sorvel::domain::qpdf_module
