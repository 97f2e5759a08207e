#include "src/export/print/furniture/folios.hpp"

#include <limits>

#include "model/story/utf.hpp"

namespace sorvel::print {

std::string contents_folio_text(const std::map<std::string, std::string>* labels, const std::string& key,
                                std::uint32_t page) {
  if (labels)
    if (auto found = labels->find(key); found != labels->end()) return found->second;
  return std::to_string(page);
}

void record_contents_entry(std::map<std::string, std::string>& labels,
                           std::map<std::string, std::uint32_t>& pages, const std::string& key,
                           const PdfWriterContext& context) {
  labels.insert_or_assign(key, page_label(context));
  pages.insert_or_assign(key, context.page_count);
}

std::optional<std::uint32_t> parse_folio_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = model::utf::next(text, at);
    std::uint32_t digit = 0;
    if (c >= U'0' && c <= U'9') {
      digit = static_cast<std::uint32_t>(c - U'0');
    } else if (c >= 0x09E6 && c <= 0x09EF) {
      digit = static_cast<std::uint32_t>(c - 0x09E6);
    } else {
      return std::nullopt;
    }
    value = value * 10 + digit;
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace sorvel::print
