// The reader's label set: every fixed text a World reader page shows, sent by the front end in
// the author's language. Field order is the positional order and the written key order (the
// table lives in reader_labels.cpp); maps are kept in byte order of their keys.
#pragma once

#include <map>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::exporting::world_reader {

using LabelMap = std::map<std::string, std::string>;

struct Labels {
  std::string language;
  std::string contents;
  std::string search;
  std::string search_hint;
  std::string search_results;
  std::string search_empty;
  std::string search_more;
  std::string search_clear;
  std::string skip_to_content;
  std::string local_reader;
  std::string horizon;
  std::string everything;
  std::string unavailable;
  std::string facts;
  std::string related;
  std::string back_to_contents;
  std::string day;
  std::string no_events;
  std::string timeline;
  std::string lineage;
  std::string lineage_empty;
  std::string lineage_cycle;
  std::string map_features;
  std::string map_labels_crowded;
  std::string opens_into;
  std::string canvas_cards;
  std::string canvas_groups;
  std::string canvas_empty;
  std::string canvas_image;
  std::string canvas_swatch;
  std::string media;
  LabelMap playback;
  LabelMap models;
  std::map<std::string, LabelMap> prompts;
  LabelMap kinds;
  LabelMap relations;
  bool operator==(const Labels&) const = default;
};
SORVEL_JSON_RECORD(Labels);

inline constexpr const char* kLabelsRefused = "The reader language or labels are invalid.";

// An object by key or an array by position; anything else is refused wanting "struct Labels".
Result<Labels> read_labels(const json::Value& value);

// Compact JSON, keys in table order, maps in byte order of their keys.
std::string write_labels_json(const Labels& labels);

// The rules applied before rendering: a language tag of 1 to 32 ASCII letters, digits and
// hyphens, a day template holding "{day}", and at most 64,000 bytes as compact JSON.
Result<void> check_labels(const Labels& labels);

// A map label, or the key itself when the map has none.
const std::string& label_or_key(const LabelMap& map, const std::string& key);

}  // namespace sorvel::exporting::world_reader
