#include "src/export/print/furniture/folios.hpp"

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

}  // namespace sorvel::print
