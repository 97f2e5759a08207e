// Small routines other features share: the order in which microphone configurations are tried,
// texts made unique ignoring case and surrounding white space, and one page-score finding as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace sorvel::domain::routines {

enum class SampleFormat { F32, I32, I16, U16, U8 };

struct StreamConfig {
  SampleFormat format = SampleFormat::F32;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint32_t buffer_min = 0;  // carried along, never compared
  std::uint32_t buffer_max = 0;
};

// Whether `a` is tried before `b`: 32-bit formats before 16-bit before 8-bit, then the rate nearer
// 44100 Hz, then fewer channels. For a stable sort.
bool microphone_config_order(const StreamConfig& a, const StreamConfig& b);

// Each text once, trimmed of Unicode white space and spelt as at its first occurrence; texts
// equal under full lower-casing count as one; blank texts are dropped.
std::vector<std::string> unique_trimmed_texts(const std::vector<std::string>& texts);

struct PageScoreFinding {
  std::string class_name;
  std::uint32_t page = 0;
  std::string folio;
  std::uint32_t count = 0;
  std::optional<std::int64_t> measure;
  std::string unit;
  bool operator==(const PageScoreFinding&) const = default;
};
SORVEL_JSON_RECORD(PageScoreFinding);

// Appends {"class":…,"page":…,"folio":…,"count":…,"measure":… or null,"unit":…}, compact.
void write_page_score_finding(const PageScoreFinding& finding, std::string& out);

}  // namespace sorvel::domain::routines
