// The rows the series overview shows, one per member book: the summary (title, author, words,
// dates) and the eight settings the books of a series are matched on. Absent optional keys are
// left out when written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct MatchTrim {
  float width_in = 0;
  float height_in = 0;
  std::optional<std::string> name;
  bool operator==(const MatchTrim&) const = default;
};
SORVEL_JSON_RECORD(MatchTrim);

struct MatchMargins {
  float top_in = 0;
  float bottom_in = 0;
  float inside_in = 0;
  float outside_in = 0;
  bool operator==(const MatchMargins&) const = default;
};
SORVEL_JSON_RECORD(MatchMargins);

struct MatchBleed {
  bool enabled = false;
  float size_mm = 0;
  bool operator==(const MatchBleed&) const = default;
};
SORVEL_JSON_RECORD(MatchBleed);

// One book's matchable settings.
struct MatchValues {
  std::string author;
  std::optional<std::string> publisher;
  std::string language;
  std::vector<std::string> keywords;
  MatchTrim trim;
  std::optional<std::string> binding;
  MatchMargins margins;
  std::optional<MatchBleed> bleed;
  bool operator==(const MatchValues&) const = default;
};
SORVEL_JSON_RECORD(MatchValues);

// The `margins` and `bleed` entries of a book's match values in compact JSON text: each appends
// a comma unless it is the object's first entry, then its key and its value object.
void write_margins_field(std::string& object, const MatchMargins& margins);
void write_bleed_field(std::string& object, const MatchBleed& bleed);

struct SeriesSummaryRow {
  std::string project_path;
  std::uint32_t position = 0;
  std::optional<std::string> title;
  std::optional<std::string> author_name;
  std::optional<std::uint64_t> word_count;
  std::optional<std::string> updated_at;
  std::optional<std::string> last_export_at;
  std::optional<std::string> error;
  bool operator==(const SeriesSummaryRow&) const = default;
};
SORVEL_JSON_RECORD(SeriesSummaryRow);

struct SeriesMatchRow {
  std::string project_path;
  std::uint32_t position = 0;
  std::optional<std::string> title;
  std::optional<MatchValues> values;
  std::optional<std::string> error;
  bool operator==(const SeriesMatchRow&) const = default;
};
SORVEL_JSON_RECORD(SeriesMatchRow);

}  // namespace sorvel::model
