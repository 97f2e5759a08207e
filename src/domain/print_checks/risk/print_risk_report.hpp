// The print-risk report: what a print-on-demand service is likely to reject or print badly,
// page by page — art that needs bleed, margins under the service's minimums, too little gutter
// for the page count, pictures with too few pixels, too much ink, hairlines and lone lines at
// the head or foot of a page — measured against the figures the author supplies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/world/operations/ordering.hpp"

namespace sorvel::domain {

struct PrintRiskThresholds {
  std::optional<double> min_image_dpi;
  std::optional<double> min_hairline_pt;
  std::optional<double> max_ink_coverage;  // 1.0 is one full layer of ink
  std::optional<double> hardback_inside_in;
  std::string source;
  bool verified = false;
};

struct PrintRiskFinding {
  PrintRiskCheck check = PrintRiskCheck::bleed;
  std::uint32_t page = 0;
  double measured = 0;
  double required = 0;
  std::string unit;
  std::optional<std::string> subject;
  std::string source;
  bool verified = false;
  std::optional<std::string> reason;  // a picture that prints blank: why, and what to do
  bool operator==(const PrintRiskFinding&) const = default;
};
SORVEL_JSON_RECORD(PrintRiskFinding);

struct PrintRiskPage {
  std::uint32_t page = 0;
  std::vector<PrintRiskFinding> findings;
  bool operator==(const PrintRiskPage&) const = default;
};
SORVEL_JSON_RECORD(PrintRiskPage);

struct PrintRiskSkippedCheck {
  PrintRiskCheck check = PrintRiskCheck::bleed;
  std::string reason = "no-published-figure";
  bool operator==(const PrintRiskSkippedCheck&) const = default;
};
SORVEL_JSON_RECORD(PrintRiskSkippedCheck);

struct PrintRiskReport {
  std::string verdict;
  std::vector<PrintRiskPage> pages;
  std::vector<PrintRiskCheck> checks_run;
  std::vector<PrintRiskSkippedCheck> checks_not_run;
  std::uint32_t page_count = 0;
  bool any_unverified = false;
  std::string rates_as_of = "2026-08";
  bool operator==(const PrintRiskReport&) const = default;
};
SORVEL_JSON_RECORD(PrintRiskReport);

// The book as the report reads it: its composed page count and print page settings.
struct PrintRiskBook {
  std::uint32_t page_count = 0;
  double trim_width_in = 0;
  double trim_height_in = 0;
  double margin_inside_in = 0;
  double margin_outside_in = 0;
  bool hardback = false;
  bool bleed = false;
};

// The mean ink of a placed picture (0 to 4) and its printed area in mm².
struct ImageInk {
  double mean_ink = 0;
  double area_mm2 = 0;
};

// The inside margin a book of that many pages needs.
double required_inside_margin_in(std::uint32_t page_count);

// Evaluates the measurements against the book and the thresholds. `inks` runs parallel to
// the collector's images; a missing entry adds no ink.
PrintRiskReport evaluate_print_risks(const PrintRiskThresholds& thresholds, const PrintRiskBook& book,
                                     const PrintRiskCollector& measured,
                                     const std::vector<std::optional<ImageInk>>& inks);

// The mean of c + m + y + k over 8-bit pixels of `channels` bytes each (RGB first); none
// without pixels.
std::optional<double> mean_ink_of_pixels(const std::uint8_t* pixels, std::size_t pixel_count,
                                         unsigned channels);

std::string print_risk_report_to_json(const PrintRiskReport& report);

}  // namespace sorvel::domain
