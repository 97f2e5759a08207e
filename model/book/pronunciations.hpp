// A book's pronunciation list, `pronunciations.json` beside `book.json`: how the narrator says a
// term of the manuscript. Entries are kept as stored (order, duplicates and blank texts survive
// reading); the field tables live in pronunciations.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct PronunciationEntry {
  std::string term;
  std::string phonetic;
  std::optional<std::string> ipa;  // written only when set; null reads as none
  bool operator==(const PronunciationEntry&) const = default;
};
SORVEL_JSON_RECORD(PronunciationEntry);

// A book without the file has the empty list with version 1.
struct PronunciationFile {
  std::uint32_t version = 1;
  std::vector<PronunciationEntry> entries;
  bool operator==(const PronunciationFile&) const = default;
};
SORVEL_JSON_RECORD(PronunciationFile);

}  // namespace sorvel::model
