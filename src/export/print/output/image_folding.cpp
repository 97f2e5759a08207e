/*
 * Scans the raw bytes for image streams of equal length and calls on qpdf only when it finds two;
 * without a match, or without qpdf, the bytes come back as they were.
 */
#include "src/export/print/output/image_folding.hpp"

#include <set>
#include <string_view>

#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::print {

namespace {

// Whether two image streams declare the same /Length text: only then can folding pay off.
bool may_hold_twin_images(std::string_view bytes) {
  constexpr std::string_view subtype = "/Subtype";
  // The closing space keeps longer keys such as /Length1 from matching.
  constexpr std::string_view length = "/Length ";
  std::set<std::string_view> lengths;
  for (std::size_t at = bytes.find(subtype);
       at != std::string_view::npos && bytes.size() - at >= subtype.size();
       at = bytes.find(subtype, at + subtype.size())) {
    // Only a /Length that follows its /Subtype within these 400 bytes is counted.
    const std::string_view window = bytes.substr(at, 400);
    if (window.find("/Image") == std::string_view::npos) continue;
    const std::size_t key = window.find(length);
    if (key == std::string_view::npos) continue;
    std::size_t end = key + length.size();
    while (end < window.size() && window[end] >= '0' && window[end] <= '9') ++end;
    const std::string_view digits = window.substr(key + length.size(), end - key - length.size());
    // The insertion fails when the digits were seen before, so a second "/Length 5120" ends the
    // scan.
    if (!digits.empty() && !lengths.insert(digits).second) return true;
  }
  return false;
}

}  // namespace

std::string deduplicate_pdf_images(std::string bytes) {
  if (!may_hold_twin_images(bytes)) return bytes;
  auto qpdf = domain::qpdf_functions();
  if (!qpdf) return bytes;
  return (*qpdf)->fold_duplicate_images(std::move(bytes));
}

}  // namespace sorvel::print
