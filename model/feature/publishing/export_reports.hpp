// The small records of the print and EPUB reports (the print sheet of a book, cover-wrap
// checklist, EPUB weight report). They are answers only: written compact, never read back from the front
// end, though their tables give them every form. The tables live in export_reports.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/story/story.hpp"
#include "model/style/print_costs.hpp"

namespace sorvel::model {

// A value of a book's print sheet that may still wait on a decision of the author:
// `must_decide` and `basis` are message keys of the front end. Its two forms differ only in
// `value`: the number form (the live sheet's `unitPrintCost`) and the cost form (the sheet's
// `cost`).
template <class V>
struct DecidedValue {
  std::optional<V> value;
  std::vector<std::string> must_decide;  // written even when empty
  std::optional<std::string> basis;
  bool operator==(const DecidedValue&) const = default;
};
SORVEL_JSON_RECORD_FORM(DecidedValue<double>, DecidedValueNumberForm);
SORVEL_JSON_RECORD_FORM(DecidedValue<PrintCostValue>, DecidedValueCostForm);

// The allowances of a case-bound cover wrap, in inches.
struct CaseWrapAllowances {
  double board_thickness_in = 0;
  double hinge_gap_in = 0;
  double turn_in_in = 0;
  double board_square_in = 0;
  double fore_edge_square_in = 0;
  double panel_hinge_in = 0;
  double case_spine_in = 0;
  bool allowances_verified = false;
  bool operator==(const CaseWrapAllowances&) const = default;
};
SORVEL_JSON_RECORD(CaseWrapAllowances);

// One rectangle of the cover-wrap panel layout, in inches.
struct PanelRect {
  double x_in = 0;
  double y_in = 0;
  double width_in = 0;
  double height_in = 0;
  bool operator==(const PanelRect&) const = default;
};
SORVEL_JSON_RECORD(PanelRect);

// One file inside an EPUB. `width` and `height` are null for a file that is not a decodable
// image; `plan` is "leave" for every file that is not an image.
struct WeightReportEntry {
  std::string path;
  std::uint64_t bytes = 0;
  std::string kind;  // "image", "font", "text" or "other"
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool referenced = true;
  std::string plan = "leave";  // "leave", "drop", "resize" or "recompress"
  bool operator==(const WeightReportEntry&) const = default;
};
SORVEL_JSON_RECORD(WeightReportEntry);

// The findings of the EPUB preflight and of the cover-wrap checks. A finding's `location` is
// left out of its JSON object when absent; `ok` is true when no finding is an error.
enum class PreflightSeverity : std::uint8_t { error, warning };
SORVEL_JSON_ENUM(PreflightSeverity);

struct PreflightFinding {
  std::string rule_id;
  PreflightSeverity severity = PreflightSeverity::error;
  std::string message;
  std::optional<std::string> location;
  bool operator==(const PreflightFinding&) const = default;
};
SORVEL_JSON_RECORD(PreflightFinding);

struct PreflightReport {
  std::string retailer;
  bool ok = true;
  std::vector<PreflightFinding> findings;
  bool operator==(const PreflightReport&) const = default;
};
SORVEL_JSON_RECORD(PreflightReport);

// The EPUB class of an image block's alignment: only the exact words "left" and "right" give
// one ("image-block--align-left", "image-block--align-right").
std::optional<std::string> image_align_class(const ImageNode& image);

}  // namespace sorvel::model
