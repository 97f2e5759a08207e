// The print sheet of a typeset book: spine, flat cover, gutter check, the printer's page
// limits and the cost of a copy with what the author earns at a list price. Inches throughout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "model/style/print_costs.hpp"
#include "src/domain/print_checks/rates/print_rates.hpp"
#include "src/domain/style/cover_geometry.hpp"

namespace sorvel::domain {

struct PrintMargins {
  float top = 0;
  float bottom = 0;
  float inside = 0;
  float outside = 0;
  bool operator==(const PrintMargins&) const = default;
};
SORVEL_JSON_RECORD(PrintMargins);

// What the typeset book measures: its printed pages and the page settings it was set with.
struct PageMetrics {
  std::uint32_t page_count = 0;
  float trim_width_in = 0;
  float trim_height_in = 0;
  PrintMargins margins_in;
  bool large_print = false;
  bool operator==(const PageMetrics&) const = default;
};
SORVEL_JSON_RECORD(PageMetrics);

// What a PDF on disk tells the print sheet: its pages and the spine they need.
struct PdfFileSummary {
  std::uint32_t page_count = 0;
  double spine_in = 0;
  bool operator==(const PdfFileSummary&) const = default;
};
SORVEL_JSON_RECORD(PdfFileSummary);

struct PrintConstraints {
  std::optional<std::uint32_t> min_pages;
  std::optional<std::uint32_t> max_pages;
  double spine_text_min_in = 0.25;
  std::string printer_name;
  bool verified = true;
  bool operator==(const PrintConstraints&) const = default;
};
SORVEL_JSON_RECORD(PrintConstraints);

struct PrintSpec {
  std::uint32_t page_count = 0;
  double trim_width_in = 0;
  double trim_height_in = 0;
  double spine_in = 0;
  CoverGeometry cover;
  model::GutterCheck gutter;
  PrintConstraints constraints;
  std::optional<model::DecidedValue<model::PrintCostValue>> cost;
  std::string rates_as_of;
  bool print_cost_verified = true;
  bool earnings_verified = false;
  bool operator==(const PrintSpec&) const = default;
};
SORVEL_JSON_RECORD(PrintSpec);

struct LivePrintSpec {
  std::uint32_t page_count = 0;
  std::optional<model::DecidedValue<double>> unit_print_cost;  // absent without paper and channel
  std::string rates_as_of;
  std::optional<PrintSpec> report;  // absent without paper and channel
  bool operator==(const LivePrintSpec&) const = default;
};
SORVEL_JSON_RECORD(LivePrintSpec);

struct PrintChoices {
  PaperType paper = PaperType::white;
  PrintChannel channel = PrintChannel::kdp;
  bool hardback = false;
  bool bleed = false;
  std::optional<double> list_price;
};

Result<PrintSpec> print_spec_for(const PageMetrics& metrics, const PrintChoices& choices);

// The unit cost alone, as the live panel shows it beside the full record.
model::DecidedValue<double> unit_print_cost_for(const PageMetrics& metrics, const PrintChoices& choices);

// Without paper or channel only the page count and the channel's rate date are answered.
Result<LivePrintSpec> live_print_spec_from(const PageMetrics& metrics, std::optional<PaperType> paper,
                                           std::optional<PrintChannel> channel, bool hardback, bool bleed,
                                           std::optional<double> list_price);

// The same for a book still open in the editor: measured first, hardback and bleed read from it.
Result<LivePrintSpec> live_print_spec_for(const model::Book& book, const std::filesystem::path& project,
                                          std::optional<PaperType> paper, std::optional<PrintChannel> channel,
                                          std::optional<double> list_price);

std::string write_print_spec_json(const PrintSpec& sheet);
std::string write_live_print_spec_json(const LivePrintSpec& live);
std::string write_page_metrics_json(const PageMetrics& metrics);
// The four margins alone, compact, keys in the record's order.
std::string write_print_margins(const PrintMargins& margins);
std::string pdf_summary_to_json(const PdfFileSummary& summary);

}  // namespace sorvel::domain
