// The RIS reader of the bibliography import: tagged lines become Sources; a missing type or
// title becomes a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/domain/citations/reference_fields.hpp"

namespace sorvel::domain::references {

struct RisLine {
  std::string tag;
  std::string value;
};
// "XY  - value": two capitals or digits, then "-" after optional white space.
std::optional<RisLine> parse_ris_line(std::string_view line);

ReferenceImport read_ris_records(std::string_view text);

struct ReferenceDate {
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> month;
  std::optional<std::uint32_t> day;
};
// "2020/05/17", "2021/Mar/03", "Spring 1999"; `month_names` false reads digits only.
ReferenceDate parse_ris_date(std::string_view value, bool month_names = true);
// "2024-03-05"; a year alone zero-padded to four digits; a day without a month is not written.
std::string format_accessed_date(const ReferenceDate& date);

}  // namespace sorvel::domain::references
