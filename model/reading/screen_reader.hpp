// The screen-reader preview of one section: what a reader of the exported ebook would hear, in
// reading order, with the publication's accessibility metadata. Answers only; written compactly
// with the keys in declaration order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

enum class SpokenItemKind : std::uint8_t {
  heading,
  paragraph,
  image,
  unlabelled_image,
  skipped_image,
  link,
  unhelpful_link,
  list_start,
  list_item,
  table_start,
  table_without_headers,
  quote,
  note_reference,
  language_change,
};
SORVEL_JSON_ENUM(SpokenItemKind);

// One announcement. `level` is set only inside a heading, `lang` only while a language other
// than the book's is in force; both are left out when unset.
struct SpokenItem {
  SpokenItemKind kind = SpokenItemKind::paragraph;
  std::string text;
  std::optional<std::uint32_t> level;
  std::optional<std::string> lang;
  bool operator==(const SpokenItem&) const = default;
};
SORVEL_JSON_RECORD(SpokenItem);

// The schema.org accessibility properties of the package; every key is always written, the
// summary and the conformance as null when the package has none.
struct AccessibilityMetadata {
  std::vector<std::string> access_mode;
  std::vector<std::string> access_mode_sufficient;
  std::vector<std::string> accessibility_feature;
  std::vector<std::string> accessibility_hazard;
  std::optional<std::string> accessibility_summary;
  std::optional<std::string> conforms_to;
  bool operator==(const AccessibilityMetadata&) const = default;
};
SORVEL_JSON_RECORD(AccessibilityMetadata);

struct ScreenReaderScript {
  std::vector<SpokenItem> announcements;
  AccessibilityMetadata metadata;
  bool operator==(const ScreenReaderScript&) const = default;
};
SORVEL_JSON_RECORD(ScreenReaderScript);

Result<std::string> write_screen_reader_announcement(const SpokenItem& item);
Result<std::string> write_accessibility_metadata(const AccessibilityMetadata& metadata);
// The script as compact JSON: each announcement by write_screen_reader_announcement, the metadata
// by write_accessibility_metadata; the first failing writer ends it.
Result<std::string> write_screen_reader_script_json(ScreenReaderScript script);

}  // namespace sorvel::model
