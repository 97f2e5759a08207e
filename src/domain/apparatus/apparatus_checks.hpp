// The apparatus compared with the book it belongs to: citations that point nowhere, index marks
// whose passage is gone, ranges without an end, sources nothing cites and sources lacking a
// field their bibliography entry needs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"

namespace sorvel::domain::apparatus {

struct ApparatusFinding {
  std::string kind;      // "dangling_citation", "orphaned_index_mark", "unclosed_range", ...
  std::string severity;  // "error" or "warning"
  std::string message;
  std::optional<std::string> target_id;
  bool operator==(const ApparatusFinding&) const = default;
};
SORVEL_JSON_RECORD(ApparatusFinding);

// Grouped by kind in a fixed order; never fails and changes nothing. The text is the book's
// sections and those of its box-set books.
std::vector<ApparatusFinding> check_apparatus(const model::Book& book, const model::ApparatusFile& apparatus);

// The findings as a compact JSON array of their records (targetId null when there is none).
std::string write_apparatus_findings(const std::vector<ApparatusFinding>& findings);

}  // namespace sorvel::domain::apparatus
