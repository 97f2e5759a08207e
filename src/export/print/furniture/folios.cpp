/*
 * Gives contents lines their folio text and notes the label and physical page at which a section
 * begins, both read from the context at the moment of the call.
 */
#include "src/export/print/furniture/folios.hpp"

namespace sorvel::print {

std::string contents_folio_text(const std::map<std::string, std::string>* labels, const std::string& key,
                                std::uint32_t page) {
  // A missing map and a missing key end alike: page 12 without a label gives "12".
  if (labels)
    if (auto found = labels->find(key); found != labels->end()) return found->second;
  return std::to_string(page);
}

void record_section_page_label(std::map<std::string, std::string>& labels,
                               std::map<std::string, std::uint32_t>& pages, const std::string& id,
                               const PdfWriterContext& context, const model::StyleProfile* style) {
  labels.insert_or_assign(id, style ? page_label(context, *style) : page_label(context));
  pages.insert_or_assign(id, context.page_count);
}

}  // namespace sorvel::print
