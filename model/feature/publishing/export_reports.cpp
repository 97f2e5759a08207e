// Field tables of the print and EPUB report records.
#include "model/feature/publishing/export_reports.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// The words pair with the enumerators by position, error first, so both lists have to change
// together.
SORVEL_JSON_ENUM_WORDS(PreflightSeverity, "error", "warning");

SORVEL_JSON_RECORD_TABLE(PreflightFinding, "PreflightFinding", j::RecordOptions{},
                         j::field<&PreflightFinding::rule_id>("ruleId"),
                         j::field<&PreflightFinding::severity>("severity"),
                         j::field<&PreflightFinding::message>("message"),
                         j::field<&PreflightFinding::location>("location"));
// `ok` is stored and written as it stands, not worked out from `findings`; code that adds an error
// finding has to clear it as well.
SORVEL_JSON_RECORD_TABLE(PreflightReport, "PreflightReport", j::RecordOptions{},
                         j::field<&PreflightReport::retailer>("retailer"),
                         j::field<&PreflightReport::ok>("ok"),
                         j::field<&PreflightReport::findings>("findings"));

// Field pointers belong to one instantiation of the template, so each form needs its own table.
// Both carry the record name "DecidedValue", and a key added or renamed here has to change in the
// cost form below too.
SORVEL_JSON_RECORD_TABLE(DecidedValueNumberForm, "DecidedValue", j::RecordOptions{},
                         j::field<&DecidedValue<double>::value>("value"),
                         j::field<&DecidedValue<double>::must_decide>("mustDecide", j::defaulted),
                         j::field<&DecidedValue<double>::basis>("basis"));

SORVEL_JSON_RECORD_TABLE(DecidedValueCostForm, "DecidedValue", j::RecordOptions{},
                         j::field<&DecidedValue<PrintCostValue>::value>("value"),
                         j::field<&DecidedValue<PrintCostValue>::must_decide>("mustDecide", j::defaulted),
                         j::field<&DecidedValue<PrintCostValue>::basis>("basis"));

SORVEL_JSON_RECORD_TABLE(CaseWrapAllowances, "CaseWrapAllowances", j::RecordOptions{},
                         j::field<&CaseWrapAllowances::board_thickness_in>("boardThicknessIn"),
                         j::field<&CaseWrapAllowances::hinge_gap_in>("hingeGapIn"),
                         j::field<&CaseWrapAllowances::turn_in_in>("turnInIn"),
                         j::field<&CaseWrapAllowances::board_square_in>("boardSquareIn"),
                         j::field<&CaseWrapAllowances::fore_edge_square_in>("foreEdgeSquareIn"),
                         j::field<&CaseWrapAllowances::panel_hinge_in>("panelHingeIn"),
                         j::field<&CaseWrapAllowances::case_spine_in>("caseSpineIn"),
                         j::field<&CaseWrapAllowances::allowances_verified>("allowancesVerified"));

SORVEL_JSON_RECORD_TABLE(PanelRect, "PanelRect", j::RecordOptions{}, j::field<&PanelRect::x_in>("xIn"),
                         j::field<&PanelRect::y_in>("yIn"), j::field<&PanelRect::width_in>("widthIn"),
                         j::field<&PanelRect::height_in>("heightIn"));

// null_when_absent keeps both size keys in the object: a font is written with "width":null and
// "height":null, where an absent finding `location` drops its key.
SORVEL_JSON_RECORD_TABLE(WeightReportEntry, "WeightReportEntry", j::RecordOptions{},
                         j::field<&WeightReportEntry::path>("path"),
                         j::field<&WeightReportEntry::bytes>("bytes"),
                         j::field<&WeightReportEntry::kind>("kind"),
                         j::field<&WeightReportEntry::width>("width", j::optional, j::null_when_absent),
                         j::field<&WeightReportEntry::height>("height", j::optional, j::null_when_absent),
                         j::field<&WeightReportEntry::referenced>("referenced"),
                         j::field<&WeightReportEntry::plan>("plan"));

// Builds the class from the alignment word itself, so "right" gives "image-block--align-right".
// "center", "Left" or an empty text gives none, which keeps arbitrary alignment text out of the
// class name.
std::optional<std::string> image_align_class(const ImageNode& image) {
  // An unset `align` equals neither word, so the dereference is reached only when it holds a
  // value.
  if (image.align == "left" || image.align == "right") return "image-block--align-" + *image.align;
  return std::nullopt;
}

}  // namespace sorvel::model
