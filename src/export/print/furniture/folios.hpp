// Folio chores of the print composition: the folio a contents line shows, the record of where a
// section begins, the number a typed folio stands for, and a mark that keeps its first value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "src/domain/style/page_design.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The folio a contents line shows for `key`: its text in `labels` when the map is known and holds
// the key, else the page number in decimal digits.
std::string contents_folio_text(const std::map<std::string, std::string>* labels, const std::string& key,
                                std::uint32_t page);

// Records where the section `id` begins: the current page's folio label (the numerals of `style`,
// else of the style in force, in the main matter, roman before it) and the current physical
// page. An id recorded again takes the later page.
void record_section_page_label(std::map<std::string, std::string>& labels,
                               std::map<std::string, std::uint32_t>& pages, const std::string& id,
                               const PdfWriterContext& context, const model::StyleProfile* style = nullptr);

// The number a typed folio stands for (ASCII or Bengali digits, within 32 bits).
using domain::parse_folio_number;

// A (text, number) pair that keeps the first value recorded during a composition and ignores the
// later ones.
class SetOnceMarker {
 public:
  void record(std::string text, std::uint32_t number) {
    if (!value_) value_.emplace(std::move(text), number);
  }
  const std::optional<std::pair<std::string, std::uint32_t>>& value() const { return value_; }

 private:
  std::optional<std::pair<std::string, std::uint32_t>> value_;
};

}  // namespace sorvel::print
