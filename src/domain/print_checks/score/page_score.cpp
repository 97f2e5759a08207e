/*
 * Turns the line and verse samples of one composition into a report of findings and writes that
 * report as JSON. Per-line rules run first, then the detectors for defects that span lines or
 * pages, and all of them feed one tally keyed by page and class. That key, not the order of
 * discovery, sets the order of the findings. Values are gathered as integers and get their unit
 * only when the findings are built.
 */
#include "src/domain/print_checks/score/page_score.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "json/text.hpp"
#include "src/domain/print_checks/score/page_defects.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

namespace {

// Ladders, rivers and rag stacks fall to the default because their value is a plain count of
// lines.
const char* unit_of(PageDefectClass c) {
  switch (c) {
    case PageDefectClass::over_loose:
    case PageDefectClass::loose:
    case PageDefectClass::tight:
      return "space";
    case PageDefectClass::runt:
    case PageDefectClass::verse_overflow:
    case PageDefectClass::spread:
      return "mm";
    default:
      return "";
  }
}

// The value stays absent when no occurrence brought a measure, although each one is counted.
struct Tally {
  std::uint32_t count = 0;
  std::optional<std::int64_t> value;
};

// Occurrences by (page, class); the value of greatest magnitude wins, the earlier on ties.
class Occurrences {
 public:
  void add(std::uint32_t page, PageDefectClass c, std::optional<std::int64_t> value) {
    // The first occurrence creates an empty tally here. Values 120, -150 and 150 in that order
    // leave a count of 3 and the value -150.
    Tally& tally = map_[{page, static_cast<std::uint8_t>(c)}];
    ++tally.count;
    if (value && (!tally.value || magnitude(*value) > magnitude(*tally.value))) tally.value = value;
  }
  const auto& entries() const { return map_; }

 private:
  static std::uint64_t magnitude(std::int64_t v) {
    // Negated in unsigned arithmetic because the lowest 64-bit integer has no positive
    // counterpart, and a saturated rounding can produce it.
    return v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  }
  std::map<std::pair<std::uint32_t, std::uint8_t>, Tally> map_;
};

std::int64_t hundredths(double v) { return round_to_integer(v * 100); }

// The findings in key order (page, then class), each with its page's folio.
std::vector<PageScoreFinding> page_score_findings(const Occurrences& found,
                                                  const std::map<std::uint32_t, std::string>& folios) {
  std::vector<PageScoreFinding> findings;
  for (const auto& [key, tally] : found.entries()) {
    // The stored number is both the enum value and the index into the names, so the enum and the
    // name array must keep the same order.
    const PageDefectClass c = static_cast<PageDefectClass>(key.second);
    auto folio = folios.find(key.first);
    findings.push_back({kPageDefectClassNames[key.second], key.first,
                        folio == folios.end() ? std::string() : folio->second, tally.count, tally.value,
                        unit_of(c)});
  }
  return findings;
}

}  // namespace

PageScoreReport score_page_samples(const PageScoreCollector& samples) {
  const auto& lines = samples.lines;
  // Loose and tight are judged against this median, so it has to be known before the first line is
  // looked at.
  const float median = median_stretch_ratio(lines);
  Occurrences found;
  for (const auto& line : lines) {
    if (line.justified) {
      const double k = line.ratio >= 0 ? 1.5 : 0.25;
      // Hundredths of a space: a ratio of 0.4 gives (1 + 0.4 × 1.5) × 100 = 160, and -0.4 gives (1
      // - 0.4 × 0.25) × 100 = 90.
      const std::int64_t gap = round_to_integer((1 + double{line.ratio} * k) * 100);
      // A line gets at most one spacing class, over-loose first. With a median of 0.1, loose
      // starts at a ratio of about 0.6 and tight at about -0.4.
      std::optional<PageDefectClass> c;
      if (line.over_loose && line.ratio > 0)
        c = PageDefectClass::over_loose;
      else if (line.ratio - median >= 0.5f)
        c = PageDefectClass::loose;
      else if (median - line.ratio >= 0.5f)
        c = PageDefectClass::tight;
      // A line without word gaps is still counted, but has no gap width to report.
      if (c) found.add(line.page, *c, line.gap_centres.empty() ? std::nullopt : std::optional(gap));
    }
    // Only the last of several lines can be a runt. On a measure of 100 mm, a last line of 24 mm
    // is one whatever its word count, and so is a single word of 60 mm.
    if (line.line_count > 1 && line.line_index + 1 == line.line_count && line.measure > 0 &&
        (line.word_count < 2 || line.content_width < 0.25f * line.measure))
      found.add(line.page, PageDefectClass::runt, hundredths(line.content_width));
  }
  for (auto [page, length] : find_ladders(lines)) found.add(page, PageDefectClass::ladder, length);
  for (auto [page, length] : find_rivers(lines, median)) found.add(page, PageDefectClass::river, length);
  for (auto [page, length] : find_rag_stacks(lines)) found.add(page, PageDefectClass::rag_stack, length);
  for (const auto& verse : samples.verse_overflows)
    found.add(verse.page, PageDefectClass::verse_overflow, hundredths(verse.overflow));
  for (auto [page, difference] : find_uneven_spreads(lines))
    found.add(page, PageDefectClass::spread, hundredths(difference));

  // The keys double as the set of pages seen, so a page that has only a verse overflow is scored
  // too. Where samples of one page differ in folio, the last one written stays.
  std::map<std::uint32_t, std::string> folios;
  for (const auto& line : lines) folios[line.page] = line.folio;
  for (const auto& verse : samples.verse_overflows) folios[verse.page] = verse.folio;

  PageScoreReport report;
  report.findings = page_score_findings(found, folios);
  report.pages_scored = static_cast<std::uint32_t>(folios.size());
  report.lines_scored = static_cast<std::uint32_t>(lines.size());
  // Lists the classes that were looked for, whether or not they were found.
  report.classes_checked.assign(kPageDefectClassNames.begin(), kPageDefectClassNames.end());
  return report;
}

std::string write_page_score_report(const PageScoreReport& report) {
  std::string out = "{\"findings\":[";
  for (std::size_t i = 0; i < report.findings.size(); ++i) {
    if (i > 0) out += ",";
    routines::write_page_score_finding(report.findings[i], out);
  }
  out += "],\"pagesScored\":" + std::to_string(report.pages_scored) +
         ",\"linesScored\":" + std::to_string(report.lines_scored) + ",\"classesChecked\":[";
  for (std::size_t i = 0; i < report.classes_checked.size(); ++i) {
    if (i > 0) out += ",";
    j::append_quoted(out, report.classes_checked[i]);
  }
  return out + "]}";
}

}  // namespace sorvel::domain
