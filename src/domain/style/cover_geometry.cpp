/*
 * Works out the flat sheet of a cover from trim size, spine width, print channel and binding, and
 * defines how the result is written as JSON. A paperback returns early with a fixed allowance
 * round the edge. A hardback first fills in its channel's case-wrap allowances, then builds the
 * spine span, the panels and the sheet from them in that order.
 */
#include "src/domain/style/cover_geometry.hpp"

#include "json/named_writers.hpp"
#include "json/text.hpp"

namespace sorvel::domain {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(BarcodeZone, "BarcodeZone", j::RecordOptions{},
                         j::field<&BarcodeZone::width_in>("widthIn"),
                         j::field<&BarcodeZone::height_in>("heightIn"),
                         j::field<&BarcodeZone::inset_from_spine_in>("insetFromSpineIn"),
                         j::field<&BarcodeZone::inset_from_foot_in>("insetFromFootIn"));

void write_barcode_zone(const BarcodeZone& zone, std::string& out) { j::write_compact(zone, out); }

namespace {
// The cover's `barcode` is written by the zone's writer; its indented and value forms are the
// table's.
constexpr j::TypeOps kBarcodeOps = j::type_ops_v<BarcodeZone>;
void write_barcode_zone_pretty(const BarcodeZone& zone, std::string& out, int depth) {
  j::write_pretty_at(zone, out, depth);
}
j::Value barcode_zone_value(const BarcodeZone& zone) { return j::to_value(zone); }
// The constant is there for its initialiser, which ties the three writers above to kBarcodeOps;
// nothing reads its value, hence maybe_unused.
[[maybe_unused]] const bool kBarcodeWriterNamed = j::write_through(
    kBarcodeOps,
    j::named_writers_v<BarcodeZone, &write_barcode_zone, &write_barcode_zone_pretty, &barcode_zone_value>);
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    CoverGeometry, "CoverGeometry", j::RecordOptions{}, j::field<&CoverGeometry::width_in>("widthIn"),
    j::field<&CoverGeometry::height_in>("heightIn"), j::field<&CoverGeometry::spine_in>("spineIn"),
    j::field<&CoverGeometry::bleed_in>("bleedIn"), j::field<&CoverGeometry::barcode_note>("barcodeNote"),
    j::field<&CoverGeometry::binding>("binding"), j::field<&CoverGeometry::channel>("channel"),
    j::field<&CoverGeometry::outer_allowance_in>("outerAllowanceIn"),
    j::field<&CoverGeometry::panel_width_in>("panelWidthIn"),
    j::field<&CoverGeometry::panel_height_in>("panelHeightIn"),
    j::field<&CoverGeometry::spine_span_in>("spineSpanIn"),
    j::field<&CoverGeometry::barcode>("barcode", j::required, {}, &kBarcodeOps),
    j::field<&CoverGeometry::case_wrap>("caseWrap"));

namespace {

constexpr double kMm = 1.0 / 25.4;

constexpr std::string_view kBarcodeNote =
    "Keep the bottom-right {} in × {} in of the back cover clear — the ISBN barcode is printed there.";

// Shortest decimal form without a trailing ".0": 2 and 1.2.
std::string short_number(double v) {
  std::string s;
  j::append_f64(s, v);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

}  // namespace

CoverGeometry cover_geometry(double trim_width_in, double trim_height_in, double spine_in,
                             PrintChannel channel, bool hardback) {
  CoverGeometry g;
  const bool kdp = channel == PrintChannel::kdp;
  // Only this pairing moves the zone: 0.25 + 10 / 25.4 puts it about 0.644 in from the spine.
  // Other pairings keep the defaults of BarcodeZone.
  if (kdp && hardback) {
    g.barcode.inset_from_spine_in = 0.25 + 10 * kMm;
    g.barcode.inset_from_foot_in = 0.76;
  }
  g.barcode_note = std::string(kBarcodeNote);
  // Each pass fills the first {} still left, so width has to come before height: the default zone
  // reads "2 in × 1.2 in". The note must hold a {} for each size, because replace() throws when
  // find() finds none.
  for (double size : {g.barcode.width_in, g.barcode.height_in}) {
    g.barcode_note.replace(g.barcode_note.find("{}"), 2, short_number(size));
  }
  g.binding = hardback ? "hardback" : "paperback";
  g.channel = kdp ? "kdp" : "ingramspark";
  g.spine_in = spine_in;
  g.bleed_in = 0.125;

  if (!hardback) {
    g.outer_allowance_in = 0.125;
    g.panel_width_in = trim_width_in;
    g.panel_height_in = trim_height_in;
    g.spine_span_in = spine_in;
    // The 0.25 is 0.125 on each of two opposite edges: a 6 × 9 trim with a 0.5 spine gives a sheet
    // of 12.75 × 9.25. A paperback leaves case_wrap empty.
    g.width_in = (trim_width_in + trim_width_in + spine_in) + 0.25;
    g.height_in = trim_height_in + 0.25;
    return g;
  }

  model::CaseWrapAllowances c;
  // This branch converts millimetres with kMm; the other holds inches already.
  if (kdp) {
    c.board_thickness_in = 2.4 * kMm;
    c.hinge_gap_in = 0;
    c.turn_in_in = 15 * kMm;
    c.board_square_in = 3 * kMm;
    c.fore_edge_square_in = 5 * kMm;
    c.panel_hinge_in = 10 * kMm;
    c.allowances_verified = true;
  } else {
    c.board_thickness_in = 0.098;
    c.hinge_gap_in = 0.25;
    c.turn_in_in = 0.625;
    c.board_square_in = 0.125;
    c.fore_edge_square_in = 0.125;
    c.panel_hinge_in = 0;
    c.allowances_verified = false;
  }
  // The spine covers both boards as well as the pages. For a 6 × 9 trim, a 0.5 spine and the
  // ingramspark figures: case spine 2 × 0.098 + 0.5 = 0.696, span 0.5 + 0.696 = 1.196, panels
  // 6.125 × 9.25, sheet 1.25 + 1.196 + 12.25 = 14.696 wide and 1.25 + 9.25 = 10.5 high.
  c.case_spine_in = 2 * c.board_thickness_in + spine_in;
  g.spine_span_in = 2 * c.hinge_gap_in + c.case_spine_in;
  g.panel_width_in = trim_width_in + c.fore_edge_square_in;
  g.panel_height_in = trim_height_in + 2 * c.board_square_in;
  g.outer_allowance_in = c.turn_in_in;
  g.width_in = 2 * c.turn_in_in + (g.spine_span_in + 2 * g.panel_width_in);
  g.height_in = 2 * c.turn_in_in + g.panel_height_in;
  g.case_wrap = c;
  return g;
}

// The match is case-sensitive, and an absent word also gives KDP. Both words written to
// CoverGeometry::channel read back as the same channel.
PrintChannel print_channel_from_word(const std::optional<std::string>& channel) {
  if (channel && (*channel == "ingram" || *channel == "ingramspark")) return PrintChannel::ingramspark;
  return PrintChannel::kdp;
}

bool is_hardback_binding(const std::optional<std::string>& binding) {
  return binding && *binding == "hardback";
}

}  // namespace sorvel::domain
