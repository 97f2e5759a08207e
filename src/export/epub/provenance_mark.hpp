// The authorship mark on a book's copyright page, and the QR pictures of addresses that the
// EPUB carries (the mark's own, and those that playlist and listening-cue pages refer to).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/export/epub/chapters/chapter_documents.hpp"

namespace sorvel::exporting {

inline constexpr std::string_view kProvenanceQrImageName = "sorvel-provenance-qr.png";

// A picture made during the export, packed under "images/<name>".
struct GeneratedImage {
  std::string name;
  std::vector<std::uint8_t> png;
};

// The mark (the verification line and the QR picture of `url`) goes before the first "</body>"
// of every document of a copyright page, the book's own or a box-set book's (top level of each);
// a document without "</body>" is left as it is. When any was marked, the picture is appended
// to `generated` and the answer is true.
Result<bool> insert_provenance_mark(std::vector<ChapterDocument>& documents, const model::Book& book,
                                    std::vector<GeneratedImage>& generated, std::string_view url);

// The address as a QR code in an 8-bit grey PNG: a white quiet zone of four modules around the
// symbol, each dark module a black square of `module_px` pixels (0 counts as 1).
Result<std::vector<std::uint8_t>> draw_provenance_mark(std::string_view url, std::uint32_t module_px);

using DocumentTexts = std::vector<std::pair<std::string, std::string>>;  // file name, XHTML
using NamedPng = std::pair<std::string, std::vector<std::uint8_t>>;      // image name, PNG bytes

// The walk over an ordered map from image name to address that draws only the images some
// document refers to as "images/<name>", at 8 pixels a module. Both arguments must outlive the
// walk. A failed drawing is kept in `error()` and ends the walk.
class QrReferenceWalk {
 public:
  QrReferenceWalk(const std::map<std::string, std::string>& urls_by_name, const DocumentTexts& documents);

  // The next referred image, or nothing once the map is done or an error was stored.
  std::optional<NamedPng> next();
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::map<std::string, std::string>::const_iterator at_;
  std::map<std::string, std::string>::const_iterator end_;
  const DocumentTexts* documents_;
  std::optional<std::string> error_;
};

// One step of the walk: the same as `walk.next()`.
std::optional<NamedPng> qr_image_for_reference(QrReferenceWalk& walk);

}  // namespace sorvel::exporting
