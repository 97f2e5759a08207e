// Small shared routines.
#include "src/domain/routines/routines.hpp"

#include <cstdlib>
#include <unordered_set>

#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::routines {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(PageScoreFinding, "PageScoreFinding", j::RecordOptions{},
                         j::field<&PageScoreFinding::class_name>("class"),
                         j::field<&PageScoreFinding::page>("page"),
                         j::field<&PageScoreFinding::folio>("folio"),
                         j::field<&PageScoreFinding::count>("count"),
                         j::field<&PageScoreFinding::measure>("measure", j::null_when_absent),
                         j::field<&PageScoreFinding::unit>("unit"));

namespace {

int format_rank(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32:
    case SampleFormat::I32: return 0;
    case SampleFormat::I16:
    case SampleFormat::U16: return 1;
    case SampleFormat::U8: return 2;
  }
  return 3;
}

}  // namespace

bool microphone_config_order(const StreamConfig& a, const StreamConfig& b) {
  if (format_rank(a.format) != format_rank(b.format)) return format_rank(a.format) < format_rank(b.format);
  const auto distance = [](std::uint32_t rate) { return std::llabs(static_cast<long long>(rate) - 44100); };
  if (distance(a.sample_rate) != distance(b.sample_rate)) return distance(a.sample_rate) < distance(b.sample_rate);
  return a.channels < b.channels;
}

std::vector<std::string> unique_trimmed_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  std::unordered_set<std::string> keys;
  for (const std::string& text : texts) {
    std::string trimmed = references::trimmed(text);
    if (trimmed.empty()) continue;
    if (keys.insert(references::lowercase(trimmed)).second) out.push_back(std::move(trimmed));
  }
  return out;
}

void write_page_score_finding(const PageScoreFinding& finding, std::string& out) {
  json::write_compact(finding, out);
}

}  // namespace sorvel::domain::routines
