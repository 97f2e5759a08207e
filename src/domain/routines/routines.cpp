// Small shared routines.
#include "src/domain/routines/routines.hpp"

#include <cstdlib>
#include <unordered_set>

#include "json/text.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::routines {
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

std::string write_page_score_finding(const PageScoreFinding& f) {
  std::string out = "{\"class\":";
  json::append_quoted(out, f.class_name);
  out += ",\"page\":" + std::to_string(f.page) + ",\"folio\":";
  json::append_quoted(out, f.folio);
  out += ",\"count\":" + std::to_string(f.count) + ",\"measure\":";
  out += f.measure ? std::to_string(*f.measure) : std::string("null");
  out += ",\"unit\":";
  json::append_quoted(out, f.unit);
  return out + "}";
}

}  // namespace sorvel::domain::routines
