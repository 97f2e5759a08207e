#include "src/export/epub/provenance_mark.hpp"

#include <algorithm>
#include <set>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/certificate/verification_qr.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

// Only the given list is examined; volumes are not entered.
void collect_copyright_pages(const std::vector<model::Section>& sections, std::set<std::string>& ids) {
  for (const model::Section& section : sections)
    if (auto* front = std::get_if<model::FrontMatterBlock>(&section); front && front->role == "copyright")
      ids.insert(front->id);
}

}  // namespace

Result<bool> insert_provenance_mark(std::vector<ChapterDocument>& documents, const model::Book& book,
                                    std::vector<GeneratedImage>& generated, std::string_view url) {
  std::set<std::string> ids;
  collect_copyright_pages(book.sections, ids);
  if (book.box_set_books)
    for (const model::BoxSetBook& volume : *book.box_set_books) collect_copyright_pages(volume.sections, ids);
  if (ids.empty()) return false;

  // The address is escaped because it becomes XHTML text.
  const std::string mark = "<div class=\"provenance-mark\">\n<p class=\"provenance-line\">" +
                           escape_xhtml("Written by hand in Sorvel. Verify: " + std::string(url)) +
                           "</p>\n<img class=\"provenance-qr\" src=\"images/" +
                           std::string(kProvenanceQrImageName) +
                           "\" alt=\"Verification QR code\"/>\n</div>\n";
  bool marked = false;
  for (ChapterDocument& document : documents) {
    if (!ids.contains(document.section_id)) continue;
    // The mark goes in just before the closing tag, as the last thing in the body; a document
    // without that tag is passed over.
    const std::size_t at = document.content.find("</body>");
    if (at == std::string::npos) continue;
    document.content.insert(at, mark);
    marked = true;
  }
  if (!marked) return false;
  auto png = draw_provenance_mark(url, 6);
  if (!png) return std::move(png).take_error();
  generated.push_back({std::string(kProvenanceQrImageName), std::move(*png)});
  return true;
}

Result<std::vector<std::uint8_t>> draw_provenance_mark(std::string_view url, std::uint32_t module_px) {
  auto grid = build_verification_qr(url);
  if (!grid) return std::move(grid).take_error();
  // A module size of zero is raised to one pixel.
  const std::uint64_t s = std::max<std::uint32_t>(module_px, 1);
  const std::uint64_t n = grid->width;
  // The extra 8 is a quiet zone of four modules on each side, which scanners need. A grid of 21 at
  // 6 pixels gives 6 * 29 = 174. The 64-bit product cannot wrap before the limit is checked.
  const std::uint64_t side = s * (n + 8);
  // A module size from outside must not turn into a picture no reader could hold.
  if (side > domain::max_picture_side)
    return make_error("The verification QR PNG could not be encoded: the image would be " +
                      std::to_string(side) + " pixels wide, more than " +
                      std::to_string(domain::max_picture_side));
  domain::RgbaPicture picture;
  picture.width = picture.height = static_cast<std::uint32_t>(side);
  // Every pixel starts white and opaque, so only dark modules need painting and the margin is
  // already done.
  picture.pixels.assign(side * side * 4, 255);
  for (std::uint64_t r = 0; r < n; ++r) {
    for (std::uint64_t c = 0; c < n; ++c) {
      if (!grid->modules[r * n + c]) continue;
      for (std::uint64_t y = s * (r + 4); y < s * (r + 5); ++y) {
        // Points to the module's first pixel in this row, four bytes per pixel, shifted by the
        // four-module margin.
        std::uint8_t* row = &picture.pixels[(y * side + s * (c + 4)) * 4];
        // Grey is taken from the red channel.
        for (std::uint64_t x = 0; x < s; ++x) row[x * 4] = 0;
      }
    }
  }
  auto png = domain::encode_png(picture, domain::PngChannels::grey);
  if (!png) return make_error("The verification QR PNG could not be encoded: the PNG encoder failed");
  return std::vector<std::uint8_t>(png->begin(), png->end());
}

// Keeps iterators and a pointer, not copies, so the map and the documents must outlive the walk
// and stay unchanged.
QrReferenceWalk::QrReferenceWalk(const std::map<std::string, std::string>& urls_by_name,
                                 const DocumentTexts& documents)
    : at_(urls_by_name.begin()), end_(urls_by_name.end()), documents_(&documents) {}

// Each call draws at most one picture, so they need not all be in memory together. Nothing is
// returned both at the end and after a failure; error_ tells the two apart.
std::optional<NamedPng> QrReferenceWalk::next() {
  if (error_) return std::nullopt;
  for (; at_ != end_; ++at_) {
    const std::string reference = "images/" + at_->first;
    const bool referred = std::any_of(documents_->begin(), documents_->end(), [&](const auto& document) {
      return document.second.find(reference) != std::string::npos;
    });
    if (!referred) continue;
    auto png = draw_provenance_mark(at_->second, 8);
    if (!png) {
      error_ = png.error();
      at_ = end_;
      return std::nullopt;
    }
    NamedPng image{at_->first, std::move(*png)};
    // Returning skips the loop's own step, so the walk moves on here; otherwise the next call
    // would draw the same picture again.
    ++at_;
    return image;
  }
  return std::nullopt;
}

std::optional<NamedPng> qr_image_for_reference(QrReferenceWalk& walk) { return walk.next(); }

}  // namespace sorvel::exporting
