/*
 * Turns the recorded measurements, the book's settings and the author's thresholds into a report
 * grouped by page, and writes that report as JSON. evaluate_print_risks first gathers findings in
 * one flat list and notes the checks that lack a figure, then sorts the list, splits it into pages
 * and derives the lists of checks and the verdict. mean_ink_of_pixels works on the same 0 to 4
 * scale as ImageInk::mean_ink, which the evaluation weights by printed area.
 */
#include "src/domain/print_checks/risk/print_risk_report.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

namespace sorvel::domain {
namespace j = sorvel::json;

// These tables pair members with key strings, which can differ from the member's name: checks_run
// is paired with "checksRun". Renaming a key changes the JSON its readers see.
SORVEL_JSON_RECORD_TABLE(
    PrintRiskFinding, "PrintRiskFinding", j::RecordOptions{}, j::field<&PrintRiskFinding::check>("check"),
    j::field<&PrintRiskFinding::page>("page"), j::field<&PrintRiskFinding::measured>("measured"),
    j::field<&PrintRiskFinding::required>("required"), j::field<&PrintRiskFinding::unit>("unit"),
    j::field<&PrintRiskFinding::subject>("subject"), j::field<&PrintRiskFinding::source>("source"),
    j::field<&PrintRiskFinding::verified>("verified"), j::field<&PrintRiskFinding::reason>("reason"));
SORVEL_JSON_RECORD_TABLE(PrintRiskPage, "PrintRiskPage", j::RecordOptions{},
                         j::field<&PrintRiskPage::page>("page"),
                         j::field<&PrintRiskPage::findings>("findings"));
SORVEL_JSON_RECORD_TABLE(PrintRiskSkippedCheck, "PrintRiskSkippedCheck", j::RecordOptions{},
                         j::field<&PrintRiskSkippedCheck::check>("check"),
                         j::field<&PrintRiskSkippedCheck::reason>("reason"));
SORVEL_JSON_RECORD_TABLE(PrintRiskReport, "PrintRiskReport", j::RecordOptions{},
                         j::field<&PrintRiskReport::verdict>("verdict"),
                         j::field<&PrintRiskReport::pages>("pages"),
                         j::field<&PrintRiskReport::checks_run>("checksRun"),
                         j::field<&PrintRiskReport::checks_not_run>("checksNotRun"),
                         j::field<&PrintRiskReport::page_count>("pageCount"),
                         j::field<&PrintRiskReport::any_unverified>("anyUnverified"),
                         j::field<&PrintRiskReport::rates_as_of>("ratesAsOf"));

namespace {


}  // namespace

// Each limit belongs to the lower band: 300 pages need 0.5 in, 301 need 0.625 in.
double required_inside_margin_in(std::uint32_t page_count) {
  if (page_count <= 150) return 0.375;
  if (page_count <= 300) return 0.5;
  if (page_count <= 500) return 0.625;
  if (page_count <= 700) return 0.75;
  return 0.875;
}

PrintRiskReport evaluate_print_risks(const PrintRiskThresholds& thresholds, const PrintRiskBook& book,
                                     const PrintRiskCollector& measured,
                                     const std::vector<std::optional<ImageInk>>& inks) {
  std::vector<PrintRiskFinding> findings;
  std::vector<PrintRiskSkippedCheck> not_run;
  auto add = [&](PrintRiskCheck check, std::uint32_t page, double value, double required, const char* unit,
                 std::optional<std::string> subject = std::nullopt,
                 std::optional<std::string> reason = std::nullopt) {
    // The values follow PrintRiskFinding's member order, so reordering that struct means changing
    // this line too. Source and verified are copied into each finding, which lets it be read apart
    // from the thresholds.
    findings.push_back({check, page, value, required, unit, std::move(subject), thresholds.source,
                        thresholds.verified, std::move(reason)});
  };

  // A book already set with bleed meets this check. Otherwise each recorded page yields a finding
  // of 0 in present against 0.125 in wanted.
  if (!book.bleed) {
    for (auto page : measured.bleed_pages) add(PrintRiskCheck::bleed, page, 0, 0.125, "in");
  }
  // The page-count table serves paperbacks only. A hardback takes the author's figure, and without
  // one the gutter check is listed as not run instead of falling back to the table.
  std::optional<double> inside = required_inside_margin_in(book.page_count);
  if (book.hardback) inside = thresholds.hardback_inside_in;
  const double outside = book.bleed ? 0.375 : 0.25;
  // Margins belong to the whole book, so their findings are placed on page 1. The 0.0001 in
  // allowance keeps rounding from failing a margin that equals its minimum.
  if (!inside)
    not_run.push_back({PrintRiskCheck::gutter_creep});
  else if (*inside > book.margin_inside_in + 0.0001)
    add(PrintRiskCheck::gutter_creep, 1, book.margin_inside_in, *inside, "in");
  if (outside > book.margin_outside_in + 0.0001)
    add(PrintRiskCheck::safe_margin, 1, book.margin_outside_in, outside, "in");
  if (!thresholds.min_image_dpi) not_run.push_back({PrintRiskCheck::image_dpi});
  if (!thresholds.max_ink_coverage) not_run.push_back({PrintRiskCheck::ink_coverage});

  const double page_area = (book.trim_width_in * 25.4) * (book.trim_height_in * 25.4);
  std::map<std::uint32_t, double> coverage;
  for (std::size_t i = 0; i < measured.images.size(); ++i) {
    const auto& image = measured.images[i];
    // Pixels are divided by inches: 1200 pixels over 101.6 mm (4 in) give 300 dpi. A picture with
    // no width or height counts as 0 dpi.
    const double across = image.width_mm > 0 ? image.pixel_width / (image.width_mm / 25.4) : 0;
    const double down = image.height_mm > 0 ? image.pixel_height / (image.height_mm / 25.4) : 0;
    // The weaker axis decides, so a picture stretched in one direction is judged by that
    // direction. The half-dpi allowance below lets 299.6 pass a minimum of 300.
    const double effective = std::isnan(across) ? down : std::min(across, down);
    if (thresholds.min_image_dpi && *thresholds.min_image_dpi > effective + 0.5)
      add(PrintRiskCheck::image_dpi, image.page, effective, *thresholds.min_image_dpi, "dpi", image.asset_id);
    // Each picture adds its mean ink scaled by its share of the page: ink of 2.4 over half the
    // page adds 1.2, and several pictures on one page add up. The index check allows `inks` to be
    // shorter than the image list.
    if (page_area > 0 && i < inks.size() && inks[i])
      coverage[image.page] += inks[i]->mean_ink * inks[i]->area_mm2 / page_area;
  }
  if (thresholds.max_ink_coverage) {
    for (const auto& [page, total] : coverage) {
      if (total > *thresholds.max_ink_coverage)
        add(PrintRiskCheck::ink_coverage, page, total, *thresholds.max_ink_coverage, "fraction");
    }
  }
  if (thresholds.min_hairline_pt) {
    for (const auto& rule : measured.hairlines) {
      if (*thresholds.min_hairline_pt > rule.width_pt + 0.000001)
        add(PrintRiskCheck::hairline, rule.page, rule.width_pt, *thresholds.min_hairline_pt, "pt",
            rule.subject);
    }
  } else {
    not_run.push_back({PrintRiskCheck::hairline});
  }
  // Always run: a picture that cannot be printed needs no figure from the printer to be named.
  for (const auto& picture : measured.unreadable_pictures)
    add(PrintRiskCheck::unreadable_picture, picture.page, 0, 0, "", picture.asset_id, picture.reason);
  // Only a lone line of a paragraph of three or more lines counts. Five lines broken after the
  // first leave an orphan; broken after the fourth they leave a widow. A lone line in the middle
  // of a paragraph is neither.
  for (const auto& fragment : measured.fragments) {
    if (fragment.total_lines <= 2 || fragment.lines_here != 1) continue;
    if (fragment.is_first && !fragment.is_last) add(PrintRiskCheck::orphan, fragment.page, 1, 2, "lines");
    if (fragment.is_last && !fragment.is_first) add(PrintRiskCheck::widow, fragment.page, 1, 2, "lines");
  }

  // A stable sort keeps findings that tie on page and check in the order they were added, so equal
  // input gives the same report.
  std::stable_sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
    return print_risk_order({a.page, a.check}, {b.page, b.check});
  });
  PrintRiskReport report;
  // A new page entry opens whenever the page number changes, which relies on the sort having put a
  // page's findings side by side.
  for (auto& finding : findings) {
    if (report.pages.empty() || report.pages.back().page != finding.page)
      report.pages.push_back({finding.page, {}});
    report.pages.back().findings.push_back(std::move(finding));
  }
  // Walks the enum by value up to unreadable_picture, so a check added after that one would not be
  // listed until this bound moves.
  for (std::uint8_t k = 0; k <= static_cast<std::uint8_t>(PrintRiskCheck::unreadable_picture); ++k) {
    const PrintRiskCheck check = static_cast<PrintRiskCheck>(k);
    if (std::none_of(not_run.begin(), not_run.end(), [&](const auto& s) { return s.check == check; }))
      report.checks_run.push_back(check);
  }
  report.checks_not_run = std::move(not_run);
  report.page_count = book.page_count;
  // Moving the findings out above emptied the elements but not the vector, so its size still tells
  // whether there were any.
  report.verdict = findings.empty() ? "clear" : "findings";
  report.any_unverified = !findings.empty() && !thresholds.verified;
  return report;
}

std::optional<double> mean_ink_of_pixels(const std::uint8_t* pixels, std::size_t pixel_count,
                                         unsigned channels) {
  // Fewer than three channels also gives no result, since the loop reads three bytes from each
  // pixel. Bytes past the third are stepped over.
  if (pixel_count == 0 || channels < 3) return std::nullopt;
  double total = 0;
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = pixels + i * channels;
    const double c = 1 - p[0] / 255.0, m = 1 - p[1] / 255.0, y = 1 - p[2] / 255.0;
    // The shared part of c, m and y is added again as k, not taken out of them: black gives 1 + 1
    // + 1 + 1 = 4, pure red 0 + 1 + 1 + 0 = 2 and white 0.
    total += c + m + y + std::min({c, m, y});
  }
  return total / static_cast<double>(pixel_count);
}

std::string print_risk_report_to_json(const PrintRiskReport& report) { return j::write_compact(report); }

}  // namespace sorvel::domain
